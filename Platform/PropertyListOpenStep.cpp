// The old OpenStep text form of property lists: { key = value; }, ( a, b ), <hex data>,
// "quoted" or bare strings, with // and /* */ comments. The form has no numbers of its
// own: a bare word that reads wholly as a decimal number is taken as one (an integer
// when it fits, else a real); a quoted one stays a text.

#include "Platform/PropertyListForms.hpp"

#include "Platform/HexDigit.hpp"

#include <charconv>
#include <cstring>

namespace PropertyList {

namespace {

// Reads the OpenStep text by recursive descent over one position, at_, which the reader's methods
// move forward. read starts value at depth 1; value looks at the first character after the layout
// and hands over to dictionary, array, data, quoted or bare, and the first two call value again
// one level deeper. A failure passes straight up to read, which gives nullopt; at_ is not set back
// to try another reading. Bare words used as values go through bareValue to become numbers or
// texts, while keys stay texts.
bool isBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_$+/:.-", c) != nullptr;
}

// The character an escape such as \n stands for; any other character stands for itself.
char32_t escaped(char c) {
    switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        // This is how an escaped quote or backslash yields the character itself.
        default: return static_cast<unsigned char>(c);
    }
}

Value bareValue(std::string_view word) {
    // from_chars takes no leading plus, so it is dropped for the number tests only; a word that
    // turns out to be a text keeps it.
    std::string_view digits = word.starts_with('+') ? word.substr(1) : word;
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole word must be used up. 12 is an integer; 1.5 stops at the point and goes on to the
    // real test, as does 99999999999999999999, which overflows 64 bits. 1.2.3 fails both and stays
    // a text.
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) return Value(n);
    double r = 0;
    auto [rend, rerror] = std::from_chars(digits.data(), digits.data() + digits.size(), r);
    // from_chars also accepts inf and nan; asking for at least one digit keeps such words as
    // texts.
    if (!digits.empty() && rerror == std::errc() && rend == digits.data() + digits.size() &&
        digits.find_first_of("0123456789") != std::string_view::npos)
        return Value(r);
    return Value(std::string(word));
}

class OpenStepReader {
public:
    explicit OpenStepReader(std::string_view text) : text_(text) {}

    std::optional<Value> read() {
        // A UTF-8 byte order mark is stepped over here, because skipLayout does not count it as
        // white space.
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        Value root;
        // Only layout may follow the root value, and a text without any value is refused too.
        if (!value(1, root) || !skipLayout() || at_ != text_.size()) return std::nullopt;
        return root;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    // Indexes without a check: atEnd must be false.
    char peek() const { return text_[at_]; }

    // Skips white space and comments; false for a comment that never ends.
    bool skipLayout() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++at_;
            } else if (text_.substr(at_).starts_with("//")) {
                const std::size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(at_).starts_with("/*")) {
                const std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) return false;
                at_ = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // Values are read into a place the caller owns; false when the text is not one.
    bool value(int depth, Value& out) {
        if (!skipLayout() || atEnd()) return false;
        const char c = peek();
        if (c == '{' || c == '(') {
            // Only containers count towards the limit. It is tested before the recursion, which
            // bounds the stack that nested input can use.
            if (depth > deepestNesting) return false;
            ++at_;
            return c == '{' ? dictionary(depth, out) : array(depth, out);
        }
        if (c == '<') return data(out);
        std::optional<std::string> text = c == '"' || c == '\'' ? quoted() : bare();
        if (!text) return false;
        // The quotes decide the type: '12' is a text, a bare 12 an integer.
        out = c == '"' || c == '\'' ? Value(std::move(*text)) : bareValue(*text);
        return true;
    }

    std::optional<std::string> bare() {
        const std::size_t start = at_;
        while (!atEnd() && isBare(peek())) ++at_;
        // Characters with no place here, such as ; or =, end up as an empty word and are refused.
        if (at_ == start) return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }

    std::optional<std::string> key() {
        if (!skipLayout() || atEnd()) return std::nullopt;
        return peek() == '"' || peek() == '\'' ? quoted() : bare();
    }

    bool dictionary(int depth, Value& out) {
        Dictionary entries;
        while (true) {
            if (!skipLayout() || atEnd()) return false;
            if (peek() == '}') {
                ++at_;
                out = Value(std::move(entries));
                return true;
            }
            std::optional<std::string> name = key();
            if (!name || !skipLayout() || atEnd() || peek() != '=') return false;
            ++at_;
            Value item;
            if (!value(depth + 1, item) || !skipLayout() || atEnd()) return false;
            // The semicolon may be missing after the last entry: { a = 1 } is read, { a = 1 b = 2
            // } is not.
            if (peek() == ';') {
                ++at_;
            } else if (peek() != '}') {
                return false;
            }
            // When a key is repeated, the later value replaces the earlier one.
            entries.insert_or_assign(std::move(*name), std::move(item));
        }
    }

    bool array(int depth, Value& out) {
        Array items;
        while (true) {
            if (!skipLayout() || atEnd()) return false;
            if (peek() == ')') {
                ++at_;
                out = Value(std::move(items));
                return true;
            }
            // The element is read in place. The reference stays valid during the call because a
            // nested array grows its own local items, not this one.
            items.emplace_back();
            if (!value(depth + 1, items.back()) || !skipLayout() || atEnd()) return false;
            // A comma may stand before the closing parenthesis, so (a, ) has one element; (a b)
            // and (, a) are refused.
            if (peek() == ',') {
                ++at_;
            } else if (peek() != ')') {
                return false;
            }
        }
    }

    bool data(Value& out) {
        ++at_;  // <
        std::string bytes;
        int high = -1;
        while (!atEnd()) {
            const char c = text_[at_++];
            if (c == '>') {
                // A digit without its partner is an error: <0fbd77> gives three bytes, <0fb>
                // fails.
                if (high >= 0) return false;
                out = Value(Data{std::move(bytes)});
                return true;
            }
            // White space may stand even between the two digits of a byte, since high is kept
            // across it.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            const int digit = hexDigitValue(c);
            if (digit < 0) return false;
            if (high < 0) {
                high = digit;
            } else {
                bytes += static_cast<char>(high * 16 + digit);
                high = -1;
            }
        }
        return false;
    }

    std::optional<std::string> quoted() {
        // Only the same kind of quote closes the text, so the other kind can stand inside it
        // without an escape.
        const char quote = text_[at_++];
        std::string out;
        char32_t pendingHigh = 0;  // the first half of a \U pair
        while (!atEnd()) {
            char c = text_[at_++];
            if (c == quote) {
                if (pendingHigh) return std::nullopt;
                return out;
            }
            if (c != '\\') {
                // The second half of a pair must follow at once as an escape; a plain character in
                // between breaks the pair.
                if (pendingHigh) return std::nullopt;
                out += c;
                continue;
            }
            if (atEnd()) return std::nullopt;
            c = text_[at_++];
            char32_t code = 0;
            if (c == 'U' || c == 'u') {
                int digits = 0;
                while (digits < 4 && !atEnd() && hexDigitValue(peek()) >= 0) code = code * 16 + hexDigitValue(text_[at_++]), ++digits;
                // One to four digits are taken, so \U41 before the closing quote is the letter A.
                if (digits == 0) return std::nullopt;
            } else if (c >= '0' && c <= '7') {
                // Up to three octal digits: \101 is 64 + 0 + 1 = 65, the letter A.
                code = static_cast<char32_t>(c - '0');
                for (int digits = 1; digits < 3 && !atEnd() && peek() >= '0' && peek() <= '7'; ++digits)
                    code = code * 8 + static_cast<char32_t>(text_[at_++] - '0');
            } else {
                code = escaped(c);
            }
            if (pendingHigh) {
                if (code < 0xDC00 || code > 0xDFFF) return std::nullopt;
                // \Ud83d\Ude00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Zero can stand for no
                // waiting half, as a first half is at least 0xD800.
                code = 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00);
                pendingHigh = 0;
            } else if (code >= 0xD800 && code <= 0xDBFF) {
                pendingHigh = code;
                continue;
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, code);
        }
        // The text ended before its closing quote.
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Value> parseOpenStep(std::string_view bytes) { return OpenStepReader(bytes).read(); }

}  // namespace PropertyList
