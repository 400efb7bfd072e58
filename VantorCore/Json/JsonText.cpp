/*
 * Appends a text as a quoted JSON string, copying the stretches between escaped bytes whole.
 */
#include "VantorCore/Json/JsonText.hpp"

#include "VantorCore/Text/Utf8.hpp"

namespace Json {

void appendQuoted(std::string& out, std::string_view raw, bool escapeSolidus) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string repaired;
    if (!Utf8::isValid(raw)) {
        repaired = Utf8::repaired(raw);
        // From here `raw` views the local `repaired`, which therefore has to live until the last
        // append.
        raw = repaired;
    }
    out.reserve(out.size() + raw.size() + 2);
    out += '"';
    // Runs of bytes that need no escape go out whole.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\' && (c != '/' || !escapeSolidus)) continue;
        out.append(raw.substr(plain, at - plain));
        // The next stretch starts behind the escaped byte: for a"b the quote at 1 sends out "a"
        // and sets `plain` to 2, and the append after the loop adds "b".
        plain = at + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '/': out += "\\/"; break;
        default:
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        }
    }
    out.append(raw.substr(plain));
    out += '"';
}

}  // namespace Json
