#include "RemoteCore/UrlText.hpp"

#include "Platform/Base64.hpp"
#include "TermCore/Host/ShellMarks.hpp"

namespace Remote {

std::string percentEscaped(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) { return Term::ShellMarks::percentDecoded(text); }

std::string base64URLEncoded(std::string_view bytes) {
    std::string text = Base64::encoded(bytes);
    std::string out;
    for (char c : text) {
        if (c == '+') out += '-';
        else if (c == '/') out += '_';
        else if (c != '=') out += c;
    }
    return out;
}

std::optional<std::string> base64URLDecoded(std::string_view text) {
    std::string standard;
    for (char c : text) standard += c == '-' ? '+' : c == '_' ? '/' : c;
    while (standard.size() % 4 != 0) standard += '=';
    return Base64::decoded(standard);
}

}  // namespace Remote
