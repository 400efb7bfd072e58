/*
 * Walks the text by decoded character and either copies its bytes or writes them as an escape, so
 * the output can be longer than the input.
 */
#include "VantorCore/Text/Visible.hpp"

#include "VantorCore/Text/Utf8.hpp"

namespace Text {

namespace {

void appendBytes(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        // Bytes are written, not code points: U+0085 is stored as C2 85 and comes out as \xc2\x85.
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8::Decoded d = Utf8::decodeFirst(text);
        const std::string_view taken = text.substr(0, d.length);
        text.remove_prefix(d.length);
        // The flag is needed beside the value: a U+FFFD really in the text is copied, while
        // ill-formed bytes decode to the same value and are written out.
        if (d.wellFormed && !isControl(d.value)) out += taken;
        else if (d.value == 0x1B) out += "\\e";
        else if (d.value == '\n') out += "\\n";
        else if (d.value == '\t') out += "\\t";
        else appendBytes(out, taken);
    }
    return out;
}

}  // namespace Text
