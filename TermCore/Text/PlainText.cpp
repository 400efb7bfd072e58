#include "TermCore/Text/PlainText.hpp"

namespace TerminalText {

namespace {

constexpr char esc = '\x1B';
constexpr char bel = '\x07';

bool between(char c, char low, char high) { return c >= low && c <= high; }

bool isParameter(char c) { return between(c, '0', '9') || c == ';' || c == '?' || c == '<' || c == '=' || c == '>'; }

// The length of the operating-system command at `at` (an ESC ]), or 0 when it is not
// ended: its text holds neither BEL nor ESC, so it ends at the first of them.
std::size_t commandLength(std::string_view text, std::size_t at) {
    const std::size_t end = text.find_first_of("\x07\x1B", at + 2);
    if (end == std::string_view::npos) return 0;
    if (text[end] == bel) return end + 1 - at;
    if (end + 1 < text.size() && text[end + 1] == '\\') return end + 2 - at;
    return 0;
}

// The length of the control sequence at `at` (an ESC [), or 0. Parameters,
// intermediates and the final byte come from disjoint sets, so one pass decides.
std::size_t controlLength(std::string_view text, std::size_t at) {
    std::size_t i = at + 2;
    while (i < text.size() && isParameter(text[i])) ++i;
    while (i < text.size() && between(text[i], ' ', '/')) ++i;
    if (i < text.size() && between(text[i], '@', '~')) return i + 1 - at;
    return 0;
}

std::size_t escapeLength(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return 0;
    const char next = text[at + 1];
    std::size_t n = 0;
    if (next == ']') n = commandLength(text, at);
    if (n == 0 && next == '[') n = controlLength(text, at);
    if (n == 0 && (between(next, '@', 'Z') || between(next, '\\', '_'))) n = 2;
    return n;
}

}  // namespace

std::string plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == esc) {
            if (const std::size_t n = escapeLength(text, i)) {
                i += n;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace TerminalText
