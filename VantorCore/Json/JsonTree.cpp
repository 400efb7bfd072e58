#include "VantorCore/Json/JsonTree.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

namespace Json {

namespace {

// The positions of the values of the object's members in key order, of equal keys the last.
void keyOrder(const JsonTree& tree, const TreeNode& object, std::vector<std::uint32_t>& order, std::size_t start) {
    for (std::uint32_t i = 1; i < object.span.length; i += 2) order.push_back(object.span.at + i);
    auto first = order.begin() + static_cast<std::ptrdiff_t>(start);
    // By key, and of equal keys the later member last, which is the one kept.
    std::sort(first, order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int by = tree.keyOf(a).compare(tree.keyOf(b));
        return by != 0 ? by < 0 : a < b;
    });
    auto kept = first;
    for (auto it = first; it != order.end(); ++it) {
        if (it + 1 != order.end() && tree.keyOf(*it) == tree.keyOf(*(it + 1))) continue;
        *kept++ = *it;
    }
    order.erase(kept, order.end());
}

bool isLarge(const TreeNode& object) { return object.span.length / 2 > JsonTree::largeObject; }

// The bit a key sets among a smaller object's key bits: from its length and its first
// and last letters.
std::uint32_t keyBit(const char* key, std::size_t length) {
    const unsigned first = length ? static_cast<unsigned char>(key[0]) : 0;
    const unsigned last = length ? static_cast<unsigned char>(key[length - 1]) : 0;
    return std::uint32_t{1} << ((length * 7 + first * 3 + last) & 31);
}

}  // namespace

std::vector<std::uint32_t> JsonTree::membersInKeyOrder(const TreeNode& object) const {
    std::vector<std::uint32_t> order;
    if (isLarge(object)) {
        const std::uint32_t* first = memberOrder.data() + object.sortedAt + 1;
        order.assign(first, first + memberOrder[object.sortedAt]);
    } else {
        order.reserve(object.span.length / 2);
        keyOrder(*this, object, order, 0);
    }
    return order;
}

const TreeNode* JsonTree::member(const TreeNode& object, std::string_view wanted) const {
    if (!isLarge(object)) {
        // A record reader asks for each member of its record, many of them absent: over a
        // few dozen members, lengths and first letters compared in document order (from
        // the end: the last of equal keys counts) cost less than a search.
        const std::size_t size = wanted.size();
        if ((object.sortedAt & keyBit(wanted.data(), size)) == 0) return nullptr;
        const std::uint32_t prefix = keyPrefix(wanted);
        const TreeNode* first = nodes.data() + object.span.at;
        for (const TreeNode* key = first + object.span.length; key != first;) {
            key -= 2;
            if (key->span.length != size || key->sortedAt != prefix) continue;
            if (size <= 4 || std::memcmp(texts.data() + key->span.at + 4, wanted.data() + 4, size - 4) == 0) return key + 1;
        }
        return nullptr;
    }
    const std::uint32_t* first = memberOrder.data() + object.sortedAt + 1;
    const std::uint32_t* last = first + memberOrder[object.sortedAt];
    const std::uint32_t* at = std::lower_bound(
        first, last, wanted, [&](std::uint32_t position, std::string_view k) { return keyOf(position) < k; });
    if (at == last || keyOf(*at) != wanted) return nullptr;
    return &nodes[*at];
}

void JsonTree::sortMembers(TreeNode& object) {
    if (!isLarge(object)) {
        std::uint32_t bits = 0;
        for (std::uint32_t i = 0; i < object.span.length; i += 2) {
            const TreeNode& key = nodes[object.span.at + i];
            bits |= keyBit(texts.data() + key.span.at, key.span.length);
        }
        object.sortedAt = bits;
        return;
    }
    const std::size_t start = memberOrder.size();
    memberOrder.push_back(0);
    keyOrder(*this, object, memberOrder, start + 1);
    memberOrder[start] = static_cast<std::uint32_t>(memberOrder.size() - start - 1);
    object.sortedAt = static_cast<std::uint32_t>(start);
}

namespace {

// Texts and node counts are held in 32 bits; larger documents go to the general parser.
constexpr std::size_t largestText = std::size_t{1} << 31;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Bytes a text holds as they are: printable ASCII but the quote and the backslash.
constexpr auto plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();
bool plainByte(char c) { return plainBytes[static_cast<unsigned char>(c)]; }

// The first byte from `p` on that a text does not hold as it is, eight bytes at a time
// while none of them is one: a quote, a backslash, below 0x20 or from 0x80 on.
const char* plainRun(const char* p, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        const std::uint64_t quote = w ^ (ones * '"');
        const std::uint64_t backslash = w ^ (ones * '\\');
        const std::uint64_t special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                      ((w - ones * 0x20) & ~w) | w;
        if ((special & highs) != 0) break;
        p += 8;
    }
    while (p != end && plainByte(*p)) ++p;
    return p;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `p`; 0 when it is
// not one (an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
    if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (lead == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Parser {
public:
    Parser(std::string_view text, JsonTree& tree, TreeLimits limits)
        : p_(text.data()), end_(text.data() + text.size()), tree_(tree), limits_(limits) {}

    bool run() {
        tree_ = JsonTree{};
        // Room for the texts and for about the nodes a record document of this size has,
        // so that neither grows by copies while it is read.
        const auto size = static_cast<std::size_t>(end_ - p_);
        tree_.texts.reserve(size);
        tree_.nodes.reserve(size / 8 + 16);
        open_.reserve(64);
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (!document()) return false;
        skipSpace();
        if (p_ != end_ || open_.size() != 1) return false;
        tree_.top = open_.back();
        return true;
    }

private:
    struct Frame {
        bool object;
        std::size_t start;  // its first value in open_
    };

    void skipSpace() {
        while (p_ != end_ && isSpace(*p_)) ++p_;
    }

    bool counted() { return ++values_ <= limits_.values; }

    // The values of the document, one after another, without recursion: open_ holds the
    // values of the containers still open, frames_ the containers.
    bool document() {
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            const char c = *p_;
            if (c == '{' || c == '[') {
                if (frames_.size() + 1 > limits_.depth || !counted()) return false;
                frames_.push_back({c == '{', open_.size()});
                ++p_;
                skipSpace();
                if (p_ != end_ && *p_ == (c == '{' ? '}' : ']')) {
                    ++p_;
                    close();
                } else if (c == '{') {
                    if (!memberKey()) return false;
                    continue;
                } else {
                    continue;
                }
            } else {
                TreeNode node;
                if (!scalar(node) || !counted()) return false;
                open_.push_back(node);
            }
            // After a value: the next of its container, or the container's end.
            for (;;) {
                if (frames_.empty()) return true;
                skipSpace();
                if (p_ == end_) return false;
                const bool object = frames_.back().object;
                if (*p_ == ',') {
                    ++p_;
                    if (object && !memberKey()) return false;
                    break;
                }
                if (*p_ != (object ? '}' : ']')) return false;
                ++p_;
                close();
            }
        }
    }

    // A member's key and its colon; the value follows.
    bool memberKey() {
        skipSpace();
        if (p_ == end_ || *p_ != '"') return false;
        TreeNode key;
        key.kind = TreeNode::Kind::text;
        if (!string(key.span.at, key.span.length)) return false;
        key.sortedAt = JsonTree::keyPrefix(tree_.text(key));
        open_.push_back(key);
        skipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    void close() {
        const Frame frame = frames_.back();
        frames_.pop_back();
        TreeNode node;
        node.kind = frame.object ? TreeNode::Kind::object : TreeNode::Kind::array;
        node.span.length = static_cast<std::uint32_t>(open_.size() - frame.start);
        if (frame.start == 0 && frames_.empty() && tree_.nodes.empty()) {
            // The top container holding only values without children: its values are the
            // nodes as they stand.
            node.span.at = 0;
            tree_.nodes.swap(open_);
            open_.clear();
        } else {
            node.span.at = static_cast<std::uint32_t>(tree_.nodes.size());
            tree_.nodes.insert(tree_.nodes.end(), open_.begin() + static_cast<std::ptrdiff_t>(frame.start), open_.end());
            open_.resize(frame.start);
        }
        if (frame.object) tree_.sortMembers(node);
        open_.push_back(node);
    }

    bool scalar(TreeNode& node) {
        switch (*p_) {
        case '"':
            node.kind = TreeNode::Kind::text;
            return string(node.span.at, node.span.length);
        case 't': return literal("true", node, TreeNode::Kind::boolean, true);
        case 'f': return literal("false", node, TreeNode::Kind::boolean, false);
        case 'n': return literal("null", node, TreeNode::Kind::null, false);
        default: return number(node);
        }
    }

    bool literal(std::string_view word, TreeNode& node, TreeNode::Kind kind, bool flag) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
        p_ += word.size();
        node.kind = kind;
        node.flag = flag;
        return true;
    }

    bool number(TreeNode& node) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && isDigit(*p_)) ++p_;
        } else {
            return false;
        }
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
            whole = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
            whole = false;
        }
        if (whole) {
            std::uint64_t magnitude = 0;
            bool fits = true;
            for (const char* d = start + (negative ? 1 : 0); d != p_ && fits; ++d) {
                fits = !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
                       !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(*d - '0'), &magnitude);
            }
            constexpr std::uint64_t lowest = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
            if (fits && !negative) {
                node.kind = TreeNode::Kind::unsignedInteger;
                node.unsignedInteger = magnitude;
                return true;
            }
            if (fits && magnitude <= lowest) {
                node.kind = TreeNode::Kind::integer;
                node.integer = magnitude == lowest ? std::numeric_limits<std::int64_t>::min()
                                                   : -static_cast<std::int64_t>(magnitude);
                return true;
            }
            // Too large for 64 bits: a double, as the general parser makes it.
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, p_, value);
        if (end != p_) return false;
        if (error == std::errc::result_out_of_range) {
            // Beyond a double's range the document is refused, as the general parser
            // refuses it; closer to zero than the least denormal it reads as zero.
            if (!belowLeast(start, p_)) return false;
            value = negative ? -0.0 : 0.0;
        } else if (error != std::errc()) {
            return false;
        }
        node.kind = TreeNode::Kind::real;
        node.real = value;
        return true;
    }

    // True when the number [start, end), which a double cannot hold, is nearer to zero than
    // any (rather than beyond the largest): its first significant digit stands below 10^0.
    static bool belowLeast(const char* start, const char* end) {
        long long position = 0;  // the power of ten of the first significant digit
        bool seen = false, fraction = false;
        const char* p = start;
        if (*p == '-') ++p;
        for (; p != end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                fraction = true;
                continue;
            }
            if (!seen && *p != '0') {
                seen = true;
                if (fraction) --position;
                continue;
            }
            if (!seen && fraction) --position;
            if (seen && !fraction) ++position;
        }
        long long exponent = 0;
        bool negativeExponent = false;
        if (p != end) {
            ++p;
            if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
            for (; p != end && exponent < 1'000'000; ++p) exponent = exponent * 10 + (*p - '0');
        }
        return position + (negativeExponent ? -exponent : exponent) < 0;
    }

    // A quoted text at p_, appended to the texts decoded.
    bool string(std::uint32_t& at, std::uint32_t& length) {
        std::string& out = tree_.texts;
        const std::size_t start = out.size();
        ++p_;
        const char* run = p_;
        for (;;) {
            p_ = plainRun(p_, end_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c == '\\') {
                out.append(run, static_cast<std::size_t>(p_ - run));
                if (!escape()) return false;
                run = p_;
                continue;
            }
            if (c < 0x20) return false;
            const std::size_t n = sequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                                 reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return false;
            p_ += n;
        }
        out.append(run, static_cast<std::size_t>(p_ - run));
        at = static_cast<std::uint32_t>(start);
        length = static_cast<std::uint32_t>(out.size() - start);
        ++p_;
        return true;
    }

    bool hex4(std::uint32_t& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hexValue(p_[i]);
            if (v < 0) return false;
            code = code * 16 + static_cast<std::uint32_t>(v);
        }
        p_ += 4;
        return true;
    }

    // One escape at p_ (the backslash), appended decoded.
    bool escape() {
        ++p_;
        if (p_ == end_) return false;
        std::string& out = tree_.texts;
        const char c = *p_++;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
    }

    const char* p_;
    const char* end_;
    JsonTree& tree_;
    TreeLimits limits_;
    std::vector<Frame> frames_;
    std::vector<TreeNode> open_;
    std::size_t values_ = 0;
};

}  // namespace

bool parseTree(std::string_view text, JsonTree& tree, TreeLimits limits) {
    if (text.size() >= largestText) return false;
    // A NUL byte outside a text ends the document for the general parser (inside a text it
    // is refused there too): what follows it is not read.
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    }
    if (Parser(text, tree, limits).run()) return true;
    // What was read so far is given back before the general parser reads the text again.
    tree = JsonTree{};
    return false;
}

}  // namespace Json
