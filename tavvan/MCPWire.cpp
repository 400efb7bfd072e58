/*
 * Reads request lines of limited length, writes replies as compact JSON and carries a request's id
 * over byte for byte. nextLine fetches the line, rawMember finds a member's original text in it
 * without decoding the values, and line puts that text into the reply in place of the parsed id.
 * Replies are written by appendCompact, which falls back to the JSON library for scalars and for
 * text that is not UTF-8. The functions share no state, but rawMember returns a view into the
 * request, so the request's text must stay alive and unchanged until the reply is built.
 */
#include "tavvan/MCPWire.hpp"

#include "VantorCore/Json/JsonText.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <nlohmann/json.hpp>

namespace MCPWire {

namespace {

// The replace handler matters: with the library's default, dump throws on text that is not UTF-8
// and the reply would be lost.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A string as the JSON layer writes it (escapes as it writes them, UTF-8 kept); false, with
// `out` as it was, for text that is not UTF-8, which the JSON layer writes with its
// replacements.
bool appendString(std::string& out, std::string_view text) {
    // Checked before anything is appended, so the caller can write its fallback without first
    // removing half a string.
    if (!Utf8::isValid(text)) return false;
    Json::appendQuoted(out, text, false);
    return true;
}

// `value` as dumped(value) writes it; objects, arrays and strings are written here.
void appendCompact(std::string& out, const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!appendString(out, text)) out += dumped(value);
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            // A key is a plain string here, so it is wrapped in a JSON value to get the same
            // replacements as a text.
            if (!appendString(out, key)) out += dumped(nlohmann::json(key));
            out += ':';
            appendCompact(out, member);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const nlohmann::json& item : value) {
            if (!first) out += ',';
            first = false;
            appendCompact(out, item);
        }
        out += ']';
    } else {
        // Numbers, booleans and null are left to the library, which keeps their form the same as
        // in dump().
        out += dumped(value);
    }
}

std::string compact(const nlohmann::json& value) {
    std::string out;
    appendCompact(out, value);
    return out;
}

// Walks the tokens of one JSON text without decoding them.
struct Tokens {
    std::string_view text;
    // The next unread byte. A failed skip may leave it anywhere further on, so the caller has to
    // give up the walk then.
    std::size_t at = 0;

    void skipBlanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    // On a mismatch the blanks are passed but the character stays, so the caller can go on to test
    // for another one.
    bool take(char wanted) {
        skipBlanks();
        if (at >= text.size() || text[at] != wanted) return false;
        ++at;
        return true;
    }
    // A string from its opening quote to after its closing one.
    bool skipString() {
        if (at >= text.size() || text[at] != '"') return false;
        for (++at; at < text.size(); ++at) {
            if (text[at] == '\\') {
                ++at;
            } else if (text[at] == '"') {
                ++at;
                return true;
            }
        }
        return false;
    }
    // An object or an array, whole, with the strings inside it.
    bool skipNested() {
        // Starts on the opening bracket. For {"a":[1,"]"]} the depth goes 1, 2, 1, 0; the bracket
        // inside the string is not counted because strings are skipped whole.
        int depth = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                if (!skipString()) return false;
                continue;
            }
            ++at;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    }
    // A number or a literal: everything up to the next delimiter.
    bool skipScalar() {
        const std::size_t start = at;
        while (at < text.size() && std::string_view(",:{}[]\" \t\n\r").find(text[at]) == std::string_view::npos) ++at;
        // An empty run is a failure: in {"a":} there is no value to return.
        return at > start;
    }
};

bool sameKey(std::string_view token, std::string_view key) {
    if (token.find('\\') == std::string_view::npos) return token.substr(1, token.size() - 2) == key;
    const nlohmann::json decoded = nlohmann::json::parse(token, nullptr, false);
    return decoded.is_string() && decoded.get_ref<const std::string&>() == key;
}

}  // namespace

LineRead nextLine(std::streambuf& in, std::string& line, std::size_t cap) {
    line.clear();
    // Tells an empty line from the end of input: a lone line feed gives `line` with empty text, no
    // byte at all gives `end`.
    bool any = false;
    bool tooLong = false;
    for (int c; (c = in.sbumpc()) != std::streambuf::traits_type::eof();) {
        any = true;
        if (c == '\n') break;
        if (tooLong) continue;
        // Tested before the byte is added, so a line of exactly `cap` bytes is kept. With a cap of
        // 4, "abcd" passes and the fifth byte of "abcde" makes it too long.
        if (line.size() == cap) {
            tooLong = true;
            // The swap gives the memory back; clear() may keep the capacity.
            std::string().swap(line);
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    if (tooLong) return LineRead::tooLong;
    return any ? LineRead::line : LineRead::end;
}

std::string line(const nlohmann::json& message) { return compact(message) + "\n"; }

// `rawId` goes in without quoting or checking, so it must be a complete JSON token, as rawMember
// returns it: a string id brings its own quotes.
std::string line(const nlohmann::json& message, std::optional<std::string_view> rawId) {
    if (!rawId || !message.is_object() || !message.contains("id")) return line(message);
    // The members in the order dump() writes them.
    std::string out = "{";
    for (const auto& [key, value] : message.items()) {
        if (out.size() > 1) out += ',';
        out += compact(nlohmann::json(key));
        out += ':';
        // Replaces the top-level id alone; an "id" deeper inside a value is written by compact.
        out += key == "id" ? std::string(*rawId) : compact(value);
    }
    return out + "}\n";
}

// Walks the members once up to the closing brace, even after a match, because a later member with
// the same key replaces the earlier one.
std::optional<std::string_view> rawMember(std::string_view objectText, std::string_view key) {
    Tokens tokens{objectText};
    if (objectText.substr(0, 3) == "\xEF\xBB\xBF") tokens.at = 3;  // the parser skips a byte order mark
    if (!tokens.take('{') || tokens.take('}')) return std::nullopt;
    std::optional<std::string_view> found;
    do {
        tokens.skipBlanks();
        const std::size_t keyStart = tokens.at;
        if (!tokens.skipString()) return std::nullopt;
        const std::string_view keyToken = objectText.substr(keyStart, tokens.at - keyStart);
        if (!tokens.take(':')) return std::nullopt;
        tokens.skipBlanks();
        const std::size_t valueStart = tokens.at;
        // When the text ends after the colon, the zero byte leads to skipScalar, which finds
        // nothing and fails.
        const char first = valueStart < objectText.size() ? objectText[valueStart] : '\0';
        const bool nested = first == '{' || first == '[';
        const bool skipped = nested ? tokens.skipNested() : first == '"' ? tokens.skipString() : tokens.skipScalar();
        if (!skipped) return std::nullopt;
        if (sameKey(keyToken, key)) {
            // An object or array as the last duplicate clears an earlier hit: {"id":1,"id":2}
            // gives 2, {"id":1,"id":[2]} gives nothing.
            found = nested ? std::nullopt
                           : std::optional<std::string_view>(objectText.substr(valueStart, tokens.at - valueStart));
        }
    } while (tokens.take(','));
    // A hit counts once the object is closed: {"id":1 without its brace gives nothing.
    if (!tokens.take('}')) return std::nullopt;
    return found;
}

}  // namespace MCPWire
