/*
 * Supplies fallbacks for colours a set lacks and brings colour values from scheme files into the
 * library's upper-case form.
 */
#include "TermCore/Schemes/TerminalColors.hpp"

#include "TermCore/Schemes/SchemeLines.hpp"
#include "VantorCore/Text/Graphemes.hpp"

namespace TerminalText {

std::string Colors::selectionOrAnsi8() const { return selection.value_or(ansiColor(8)); }

// The bounds check lets writers ask for all 16 colours of a short list.
std::string Colors::ansiColor(std::size_t index) const { return index < ansi.size() ? ansi[index] : "000000"; }

std::optional<std::string> normalizedColor(std::string_view value) {
    value = SchemeLines::trimmed(value);
    // The quotes go before the "#", so "'#1e1e1e'" becomes "1E1E1E". A blank inside the quotes
    // still counts towards the six characters and refuses the value.
    if (value.starts_with('\'') || value.starts_with('"')) value = Text::withoutLastCluster(value.substr(1));
    if (value.starts_with('#')) value.remove_prefix(1);
    if (value.size() != 6) return std::nullopt;
    std::string color;
    for (char c : value) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
        color += c;
    }
    return color;
}

}  // namespace TerminalText
