/*
 * Filters a paste in one pass over its bytes, with the markers added outside that loop.
 */
#include "TermCore/Text/PasteText.hpp"

namespace TerminalText {

std::string pasteBytes(std::string_view text, bool bracketed) {
    std::string out;
    // Twelve is the length of both six-byte markers together.
    out.reserve(text.size() + 12);
    if (bracketed) out += "\x1b[200~";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\x1b') continue;
        if (c == '\xc2' && i + 1 < text.size() && text[i + 1] == '\x9b') {
            ++i;
            continue;
        }
        // The LF that follows becomes the single CR.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += c == '\n' ? '\r' : c;
    }
    if (bracketed) out += "\x1b[201~";
    return out;
}

}  // namespace TerminalText
