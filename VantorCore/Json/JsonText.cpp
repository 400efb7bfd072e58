#include "VantorCore/Json/JsonText.hpp"

#include "VantorCore/Text/Utf8.hpp"

namespace Json {

void appendQuoted(std::string& out, std::string_view raw, bool escapeSolidus) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string repaired;
    if (!Utf8::isValid(raw)) {
        repaired = Utf8::repaired(raw);
        raw = repaired;
    }
    out += '"';
    for (char c : raw) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '/': out += escapeSolidus ? "\\/" : "/"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace Json
