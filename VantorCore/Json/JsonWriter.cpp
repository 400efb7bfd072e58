#include "VantorCore/Json/JsonWriter.hpp"

#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonText.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <vector>

namespace Json {

namespace {

// The wire form's text, written as the values come: members stay in the order given.
struct WireText {
    struct Open {
        bool object;
        bool empty = true;
    };
    std::string out;
    std::vector<Open> open;
    bool rootSet = false;
    bool keyGiven = false;

    void beforeValue() {
        if (open.empty()) {
            if (rootSet) throw JsonError("a second value at the top level");
            rootSet = true;
            return;
        }
        Open& top = open.back();
        if (top.object) {
            if (!keyGiven) throw JsonError("a member without a key");
            keyGiven = false;
            return;
        }
        if (!top.empty) out += ',';
        top.empty = false;
    }

    void quoted(std::string_view raw) { appendQuoted(out, raw, true); }

    template <class N> void number(N value) {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, end);
    }
};

// What a byte of a text needs when written: 0 nothing, 1 an escape, 2 a check of the
// UTF-8 it begins or continues; the solidus is 3, escaped unless the form writes it plain.
constexpr auto byteNeeds = [] {
    std::array<std::uint8_t, 256> needs{};
    for (int c = 0; c < 0x20; ++c) needs[static_cast<std::size_t>(c)] = 1;
    needs['"'] = 1;
    needs['\\'] = 1;
    needs['/'] = 3;
    for (int c = 0x80; c < 0x100; ++c) needs[static_cast<std::size_t>(c)] = 2;
    return needs;
}();

// Writes a text as the general library writes it compactly (control characters escaped,
// the rest as it is), with "/" escaped unless `plainSolidus`.
void appendEscaped(std::string& out, std::string_view raw, bool plainSolidus) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* const begin = raw.data();
    const char* const end = begin + raw.size();
    const char* p = begin;
    auto needs = [&](char c) {
        const std::uint8_t n = byteNeeds[static_cast<unsigned char>(c)];
        return n == 3 ? !plainSolidus : n != 0;
    };
    while (p != end && !needs(*p)) ++p;
    if (p == end) {
        // The common case: nothing to escape.
        const std::size_t at = out.size();
        out.resize(at + raw.size() + 2);
        char* d = out.data() + at;
        d[0] = '"';
        std::memcpy(d + 1, begin, raw.size());
        d[raw.size() + 1] = '"';
        return;
    }
    const bool wide = std::any_of(p, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (wide && !Utf8::isValid(raw)) {
        // Invalid UTF-8 is replaced as the general library replaces it.
        const std::string dumped =
            nlohmann::json(std::string(raw)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (char c : dumped) {
            if (c == '/' && !plainSolidus) out += '\\';
            out += c;
        }
        return;
    }
    out += '"';
    const char* run = begin;
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const std::uint8_t n = byteNeeds[c];
        if (n == 0 || n == 2 || (n == 3 && plainSolidus)) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '/': out.append("\\/", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, 6);
        }
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

// The other forms' text, written as the values come. The members of an object are kept
// apart until it ends and are then written in key order, of equal keys the later value,
// as the general library's tree of the same values wrote them; a member takes the last key
// given, wherever it was given, as a key of that tree did.
class SortedText {
public:
    // The text the next value goes into, its place made: a member of the innermost open
    // object, an element of the innermost open array, or the top value.
    std::string& place() {
        if (depth_ == 0) {
            if (rootSet_) throw JsonError("a second value at the top level");
            rootSet_ = true;
            return root_;
        }
        Frame& top = frames_[depth_ - 1];
        if (top.object) {
            top.members.push_back({top.keys.size(), pendingKey_.size(), top.values.size(), 0});
            top.keys += pendingKey_;
            return top.values;
        }
        std::string& out = textOf(top.into);
        if (!top.empty) out += ',';
        top.empty = false;
        return out;
    }

    void key(std::string_view name) { pendingKey_.assign(name); }

    void open(bool object) {
        // Where this one's text goes: the values of the innermost open object, else the top.
        const std::size_t into = depth_ == 0 ? 0 : frames_[depth_ - 1].object ? depth_ : frames_[depth_ - 1].into;
        std::string& out = place();
        if (!object) out += '[';
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& frame = frames_[depth_++];
        frame.object = object;
        frame.into = into;
        frame.empty = true;
        frame.keys.clear();
        frame.values.clear();
        frame.members.clear();
    }

    void close(bool object, bool plainSolidus) {
        if (depth_ == 0 || frames_[depth_ - 1].object != object)
            throw JsonError(object ? "endObject without an object" : "endArray without an array");
        closeTop(plainSolidus);
    }

    // The text so far, every container still open closed.
    std::string text(bool plainSolidus) const {
        if (depth_ == 0) return rootSet_ ? root_ : std::string("null");
        SortedText copy = *this;
        while (copy.depth_ > 0) copy.closeTop(plainSolidus);
        return copy.root_;
    }

private:
    struct Member {
        std::size_t keyAt, keyLength, valueAt, valueEnd;
    };
    struct Frame {
        bool object = false;
        std::size_t into = 0;  // where its text goes: 0 the top text, else the object frame at into - 1
        bool empty = true;     // an array without elements yet
        std::string keys, values;
        std::vector<Member> members;
        // The key order of the last object written at this depth, and its keys.
        std::vector<std::uint32_t> order;
        std::string lastKeys;
        std::vector<std::size_t> lastLengths;
    };

    std::string& textOf(std::size_t into) { return into == 0 ? root_ : frames_[into - 1].values; }

    void closeTop(bool plainSolidus) {
        Frame& top = frames_[depth_ - 1];
        std::string& out = textOf(top.into);
        if (!top.object) {
            out += ']';
            --depth_;
            return;
        }
        std::vector<Member>& members = top.members;
        const std::size_t count = members.size();
        // Each value runs to where the next begins.
        for (std::size_t i = 0; i < count; ++i) members[i].valueEnd = i + 1 < count ? members[i + 1].valueAt : top.values.size();
        const char* keys = top.keys.data();
        auto keyOf = [keys](const Member& m) { return std::string_view(keys + m.keyAt, m.keyLength); };
        // Records of one kind come one after another with the same keys in the same order:
        // the order found for the last object of this depth serves again.
        std::vector<std::uint32_t>& order = top.order;
        bool same = top.lastKeys.size() == top.keys.size() && top.lastLengths.size() == count &&
                    std::memcmp(top.lastKeys.data(), keys, top.keys.size()) == 0;
        for (std::size_t i = 0; same && i < count; ++i) same = top.lastLengths[i] == members[i].keyLength;
        if (!same) {
            order.resize(count);
            for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
            std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
                const int by = keyOf(members[x]).compare(keyOf(members[y]));
                return by != 0 ? by < 0 : x < y;
            });
            top.lastKeys = top.keys;
            top.lastLengths.resize(count);
            for (std::size_t i = 0; i < count; ++i) top.lastLengths[i] = members[i].keyLength;
        }
        out += '{';
        bool first = true;
        for (std::size_t i = 0; i < count; ++i) {
            const Member& m = members[order[i]];
            if (i + 1 < count && keyOf(members[order[i + 1]]) == keyOf(m)) continue;
            if (!first) out += ',';
            first = false;
            appendEscaped(out, keyOf(m), plainSolidus);
            out += ':';
            out.append(top.values, m.valueAt, m.valueEnd - m.valueAt);
        }
        out += '}';
        --depth_;
    }

    std::string root_;
    bool rootSet_ = false;
    std::string pendingKey_;
    std::deque<Frame> frames_;  // the first depth_ are open; the rest are kept for reuse
    std::size_t depth_ = 0;
};

void appendNumber(std::string& out, double value) {
    char buffer[64];
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

template <class N> void appendNumber(std::string& out, N value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

struct Writer::Tree {
    bool spoiled = false;
    bool plainSolidus = false;
    SortedText sorted;
    std::unique_ptr<WireText> wire;  // set in the wire form, which writes text directly
};

Writer::Writer(Form form) : form_(form), tree_(std::make_unique<Tree>()) {
    if (form == Form::wire) tree_->wire = std::make_unique<WireText>();
    tree_->plainSolidus = form == Form::agent;
}
Writer::~Writer() = default;

void Writer::null() {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += "null";
        return;
    }
    tree_->sorted.place() += "null";
}

void Writer::boolean(bool value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += value ? "true" : "false";
        return;
    }
    tree_->sorted.place() += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    appendNumber(tree_->sorted.place(), value);
}

void Writer::unsignedInteger(std::uint64_t value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    appendNumber(tree_->sorted.place(), value);
}

void Writer::real(double value) {
    if (!std::isfinite(value)) {
        tree_->spoiled = true;
        null();
        return;
    }
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->number(value);
        return;
    }
    appendNumber(tree_->sorted.place(), value);
}

void Writer::text(std::string_view value) {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->quoted(value);
        return;
    }
    appendEscaped(tree_->sorted.place(), value, tree_->plainSolidus);
}

void Writer::date(Date value) {
    switch (form_) {
    case Form::store:
    case Form::agent:
    case Form::wire: text(IsoDate::format(value)); break;
    case Form::queue: real(Clock::secondsSince1970(value)); break;
    case Form::reference: real(Clock::secondsSinceReference(value)); break;
    }
}

void Writer::beginObject() {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += '{';
        w->open.push_back({true});
        return;
    }
    tree_->sorted.open(true);
}

void Writer::key(std::string_view name) {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || !w->open.back().object || w->keyGiven) throw JsonError("a key outside an object");
        if (!w->open.back().empty) w->out += ',';
        w->open.back().empty = false;
        w->quoted(name);
        w->out += ':';
        w->keyGiven = true;
        return;
    }
    tree_->sorted.key(name);
}

void Writer::endObject() {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || !w->open.back().object || w->keyGiven) throw JsonError("endObject without an object");
        w->open.pop_back();
        w->out += '}';
        return;
    }
    tree_->sorted.close(true, tree_->plainSolidus);
}

void Writer::beginArray() {
    if (WireText* w = tree_->wire.get()) {
        w->beforeValue();
        w->out += '[';
        w->open.push_back({false});
        return;
    }
    tree_->sorted.open(false);
}

void Writer::endArray() {
    if (WireText* w = tree_->wire.get()) {
        if (w->open.empty() || w->open.back().object) throw JsonError("endArray without an array");
        w->open.pop_back();
        w->out += ']';
        return;
    }
    tree_->sorted.close(false, tree_->plainSolidus);
}

std::optional<std::string> Writer::finish(bool pretty) const {
    if (tree_->spoiled) return std::nullopt;
    if (const WireText* w = tree_->wire.get()) {
        if (!w->rootSet || !w->open.empty()) throw JsonError("an unfinished value");
        return w->out;
    }
    std::string compact = tree_->sorted.text(tree_->plainSolidus);
    if (!pretty) return compact;
    // The indented text of the same values: the compact text read back is the tree it was
    // written from, which the general library indents.
    std::string text = nlohmann::json::parse(compact).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (tree_->plainSolidus) return text;
    // A solidus can only stand inside a string in JSON text, and the dump never escapes
    // one itself, so escaping every one of them is exact.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace Json
