#include "TermCore/Host/ShellMarks.hpp"

#include "RemoteCore/UrlText.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <charconv>
#include <cstring>

namespace Term::ShellMarks {

namespace {

std::vector<std::string_view> pieces(std::string_view payload) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t semi = payload.find(';', at);
        out.push_back(payload.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at));
        if (semi == std::string_view::npos) return out;
        at = semi + 1;
    }
}

std::optional<std::int32_t> exitCodeOf(std::string_view text) {
    // An optional sign, then digits only.
    bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
    std::int32_t value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void readMark(std::string_view payload, Scan& scan) {
    auto parts = pieces(payload);
    if (parts.size() < 2 || parts[0] != "133") return;
    if (parts[1] == "C") {
        Mark mark;
        mark.start = true;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (parts[i].substr(0, 12) == "cmdline_url=") {
                mark.command = Remote::percentDecoded(parts[i].substr(12));
                break;
            }
        }
        scan.marks.push_back(std::move(mark));
    } else if (parts[1] == "D") {
        Mark mark;
        if (parts.size() > 2) mark.exitCode = exitCodeOf(parts[2]);
        scan.marks.push_back(std::move(mark));
    }
}

}  // namespace

Scan scan(std::string_view chunk) {
    Scan result;
    std::size_t at = 0;
    while (at < chunk.size()) {
        const void* found = std::memchr(chunk.data() + at, 0x1B, chunk.size() - at);
        if (found == nullptr) break;
        std::size_t esc = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
        if (esc + 1 >= chunk.size()) break;
        if (chunk[esc + 1] != ']') {
            at = esc + 1;
            continue;
        }
        std::size_t begin = esc + 2;
        std::size_t end = begin;
        std::size_t after = std::string_view::npos;
        while (end < chunk.size()) {
            char c = chunk[end];
            if (c == 0x07) {
                after = end + 1;
                break;
            }
            if (c == 0x1B) {
                if (end + 1 < chunk.size() && chunk[end + 1] == '\\') after = end + 2;
                break;
            }
            ++end;
        }
        if (after == std::string_view::npos) {
            // Cut by the end of the chunk, or broken by another escape: not a sequence.
            if (end >= chunk.size()) break;
            at = end;
            continue;
        }
        std::string_view payload = chunk.substr(begin, end - begin);
        if (payload == "133;A") result.promptStart = true;
        if (payload.substr(0, 4) == "133;") {
            readMark(payload, result);
            if (payload.substr(0, 5) == "133;D" && !result.afterEndMark) result.afterEndMark = after;
        }
        if (payload.size() >= 2 && (payload[0] == '0' || payload[0] == '2') && payload[1] == ';')
            result.title = Utf8::repaired(payload.substr(2));
        at = after;
    }
    return result;
}

}  // namespace Term::ShellMarks
