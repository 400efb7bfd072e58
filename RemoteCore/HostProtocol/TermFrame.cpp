#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include "VantorCore/Json/JsonForm.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>

namespace Term {

namespace {

void putLength(std::string& out, std::size_t length) {
    out += static_cast<char>((length >> 24) & 0xFF);
    out += static_cast<char>((length >> 16) & 0xFF);
    out += static_cast<char>((length >> 8) & 0xFF);
    out += static_cast<char>(length & 0xFF);
}

std::uint32_t readLength(const char* p) {
    auto b = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The longest start of `id` of whole UTF-8 characters that fits in 255 bytes.
std::string_view cutId(std::string_view id) {
    if (id.size() <= 255) return id;
    std::size_t end = 255;
    // Step back over continuation bytes so the cut falls before a character's lead byte.
    while (end > 0 && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80) --end;
    return id.substr(0, end);
}

// A frame's first room: the host's output frames (its gathered output and one read
// more) fit in it whole.
constexpr std::size_t firstRoom = 512 * 1024;

// Makes room in `to` for `need` bytes: double what it had (at first `firstRoom`), as
// appending does, but never more than `whole`, the size the frame announced. A new string
// reserves exactly what it is asked for, which growing one in place need not.
void makeRoom(std::string& to, std::size_t need, std::size_t whole) {
    if (need <= to.capacity()) return;
    std::string bigger;
    bigger.reserve(std::max(need, std::min(whole, std::max(firstRoom, 2 * to.capacity()))));
    bigger.append(to);
    to.swap(bigger);
}

void appendWithin(std::string& to, std::string_view bytes, std::size_t whole) {
    makeRoom(to, to.size() + bytes.size(), whole);
    to.append(bytes);
}

// The heap memory behind `s` (none while it fits in the string itself).
std::size_t heapBytes(const std::string& s) {
    static const std::size_t inPlace = std::string().capacity();
    return s.capacity() > inPlace ? s.capacity() : 0;
}

// A buffer whose large frame is gone gives its memory back.
constexpr std::size_t keptCapacity = 1024 * 1024;

}  // namespace

TermFrame TermFrame::control(TermMessage message) {
    TermFrame f;
    f.kind = Kind::control;
    f.message = std::move(message);
    return f;
}

TermFrame TermFrame::input(std::string session, std::string bytes) {
    TermFrame f;
    f.kind = Kind::input;
    f.session = std::move(session);
    f.bytes = std::move(bytes);
    return f;
}

TermFrame TermFrame::output(std::string session, std::string bytes) {
    TermFrame f = input(std::move(session), std::move(bytes));
    f.kind = Kind::output;
    return f;
}

std::string TermFrame::encoded() const {
    std::string out;
    if (kind == Kind::control) {
        std::optional<std::string> json;
        try {
            json = wireEncoder.encode(message);
        } catch (const Json::JsonError&) {
            json.reset();
        }
        std::string_view body = json ? std::string_view(*json) : std::string_view();
        out.reserve(5 + body.size());
        putLength(out, 1 + body.size());
        out += static_cast<char>(Kind::control);
        out += body;
        return out;
    }
    return encodedBytes(kind, session, bytes);
}

std::string TermFrame::encodedBytes(Kind kind, std::string_view session, std::string_view bytes) {
    std::string out;
    std::string_view id = cutId(session);
    std::size_t room = maxBody - 2 - id.size();
    std::size_t pieces = bytes.empty() ? 1 : (bytes.size() + room - 1) / room;
    out.reserve(bytes.size() + pieces * (6 + id.size()));
    std::size_t at = 0;
    do {
        std::size_t n = std::min(room, bytes.size() - at);
        putLength(out, 2 + id.size() + n);
        out += static_cast<char>(kind);
        out += static_cast<char>(id.size());
        out += id;
        out.append(bytes.substr(at, n));
        at += n;
    } while (at < bytes.size());
    return out;
}

std::optional<TermFrame> TermFrame::decode(std::string_view body) {
    if (body.empty()) return std::nullopt;
    auto kindByte = static_cast<unsigned char>(body[0]);
    std::string_view rest = body.substr(1);
    if (kindByte == static_cast<unsigned char>(Kind::control)) {
        try {
            return control(wireDecoder.decode<TermMessage>(rest));
        } catch (const Json::JsonError&) {
            return std::nullopt;
        }
    }
    if (kindByte != static_cast<unsigned char>(Kind::input) && kindByte != static_cast<unsigned char>(Kind::output))
        return std::nullopt;
    if (rest.empty()) return std::nullopt;
    auto n = static_cast<unsigned char>(rest[0]);
    if (rest.size() < 1 + static_cast<std::size_t>(n)) return std::nullopt;
    std::string_view id = rest.substr(1, n);
    if (!Utf8::isValid(id)) return std::nullopt;
    std::string data(rest.substr(1 + n));
    if (kindByte == static_cast<unsigned char>(Kind::input)) return input(std::string(id), std::move(data));
    return output(std::string(id), std::move(data));
}

bool TermFrame::operator==(const TermFrame& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::control) return message == other.message;
    return session == other.session && bytes == other.bytes;
}

std::size_t TermFrameReader::cut(std::string_view data, std::vector<TermFrame>& frames) {
    std::size_t at = 0;
    while (data.size() - at >= 4) {
        std::uint32_t length = readLength(data.data() + at);
        if (length == 0 || length > TermFrame::maxBody) {
            failed = true;
            return data.size();
        }
        const std::size_t have = data.size() - at - 4;
        std::string_view body = data.substr(at + 4);
        if (have >= length) {
            if (auto frame = TermFrame::decode(body.substr(0, length))) frames.push_back(std::move(*frame));
            at += 4 + static_cast<std::size_t>(length);
            ++ended_;
            continue;
        }
        // Input or output with its session id in: gathered from here on, or skipped when
        // its body will not decode.
        if (have < 2) break;
        const auto kind = static_cast<TermFrame::Kind>(static_cast<unsigned char>(body[0]));
        if (kind != TermFrame::Kind::input && kind != TermFrame::Kind::output) break;
        const std::size_t idSize = static_cast<unsigned char>(body[1]);
        if (length - 1 < 1 + idSize || (have >= 2 + idSize && !Utf8::isValid(body.substr(2, idSize)))) {
            skipLeft_ = length - have;
            return data.size();
        }
        if (have < 2 + idSize) break;
        TermFrame frame;
        frame.kind = kind;
        frame.session = std::string(body.substr(2, idSize));
        appendWithin(frame.bytes, body.substr(2 + idSize), length - 2 - idSize);
        partial_ = std::move(frame);
        partialLeft_ = length - have;
        return data.size();
    }
    return at;
}

std::vector<TermFrame> TermFrameReader::feed(std::string_view bytes) {
    std::vector<TermFrame> frames;
    if (failed) return frames;
    if (partial_) {
        const std::size_t n = std::min(partialLeft_, bytes.size());
        std::string& gathered = partial_->bytes;
        appendWithin(gathered, bytes.substr(0, n), gathered.size() + partialLeft_);
        partialLeft_ -= n;
        bytes.remove_prefix(n);
        if (partialLeft_ > 0) return frames;
        frames.push_back(std::move(*partial_));
        partial_.reset();
        ++ended_;
    }
    if (skipLeft_ > 0) {
        const std::size_t n = std::min(skipLeft_, bytes.size());
        skipLeft_ -= n;
        bytes.remove_prefix(n);
        if (skipLeft_ > 0) return frames;
        ++ended_;
    }
    // Whole frames are cut from the bytes themselves when nothing waits before them.
    std::size_t used = 0;
    if (buffer.empty()) {
        used = cut(bytes, frames);
        if (!failed) buffer.assign(bytes.substr(used));
    } else {
        // The buffer begins with a frame: while that frame is unfinished the buffer grows
        // towards its length, else as appending does.
        const std::size_t need = buffer.size() + bytes.size();
        std::size_t whole = std::max(need, 2 * buffer.capacity());
        if (buffer.size() >= 4) {
            const std::size_t first = 4 + std::min<std::size_t>(readLength(buffer.data()), TermFrame::maxBody);
            if (need <= first) whole = first;
        }
        appendWithin(buffer, bytes, whole);
        used = cut(buffer, frames);
        if (!failed) buffer.erase(0, used);
        if (buffer.capacity() > keptCapacity && buffer.size() < buffer.capacity() / 4) buffer.shrink_to_fit();
    }
    if (failed) {
        buffer.clear();
        buffer.shrink_to_fit();
        partial_.reset();
    }
    return frames;
}

std::size_t TermFrameReader::held() const {
    std::size_t bytes = heapBytes(buffer);
    if (partial_) bytes += heapBytes(partial_->bytes) + heapBytes(partial_->session);
    return bytes;
}

bool TermFrameReader::midFrame() const { return !buffer.empty() || partial_.has_value() || skipLeft_ > 0; }

}  // namespace Term
