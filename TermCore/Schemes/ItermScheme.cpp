// iTerm2 colour presets (.itermcolors): a property-list dictionary of colour
// dictionaries with "Red Component", "Green Component" and "Blue Component" from 0 to 1.

#include "Platform/PropertyList.hpp"
#include "TermCore/Schemes/SchemeFiles.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <cmath>
#include <cstdio>

namespace SchemeFiles {

namespace {

using PropertyList::Dictionary;
using PropertyList::Value;

// Gives "Ansi 0 Color" to "Ansi 15 Color"; reader and writer share it so that their keys agree.
std::string ansiKey(std::size_t index) { return "Ansi " + std::to_string(index) + " Color"; }

// A component from 0 to 1 as a byte; absent when it is not a number at all.
std::optional<unsigned> componentByte(const Dictionary& color, std::string_view key) {
    const auto entry = color.find(key);
    if (entry == color.end()) return std::nullopt;
    const std::optional<double> v = entry->second.number();
    // NaN has to be caught here, as it would pass both limits below and has no defined conversion
    // to an unsigned number.
    if (!v || std::isnan(*v)) return std::nullopt;
    if (*v <= 0) return 0u;
    // Values above 1 count as 1, and halves round up: 0.5 gives 127.5 and so 128, while 1.7 gives
    // 255.
    return static_cast<unsigned>(std::round(std::min(*v, 1.0) * 255));
}

std::optional<std::string> colorUnder(const Dictionary& root, const std::string& key) {
    const auto entry = root.find(key);
    if (entry == root.end() || !entry->second.dictionary()) return std::nullopt;
    const Dictionary& color = *entry->second.dictionary();
    const auto r = componentByte(color, "Red Component");
    const auto g = componentByte(color, "Green Component");
    const auto b = componentByte(color, "Blue Component");
    // One missing component makes the whole colour absent; it is not filled in with zero.
    if (!r || !g || !b) return std::nullopt;
    // Room for six digits and the terminator. Components 1, 0.5 and 0 give "FF8000". Alpha and
    // colour space are not looked at.
    char out[8];
    std::snprintf(out, sizeof out, "%02X%02X%02X", *r & 0xFFu, *g & 0xFFu, *b & 0xFFu);
    return std::string(out);
}

Value colorValue(std::string_view color) {
    // The number holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. For FF8000 green
    // is 128 / 255, about 0.502, which `componentByte` turns back into 128, so writing and reading
    // keep each byte.
    const std::uint64_t n = SchemeLibrary::colorNumber(color);
    return Dictionary{
        {"Red Component", ((n >> 16) & 0xFF) / 255.0},
        {"Green Component", ((n >> 8) & 0xFF) / 255.0},
        {"Blue Component", (n & 0xFF) / 255.0},
        {"Alpha Component", 1.0},
        {"Color Space", "sRGB"},
    };
}

}  // namespace

std::string writeIterm(const TerminalText::Colors& colors) {
    // `Colors` supplies no separate bold or cursor text colour here, so these repeat the
    // foreground and the background; `fromItermcolors` does not read them back.
    Dictionary root{
        {"Foreground Color", colorValue(colors.foreground)},
        {"Background Color", colorValue(colors.background)},
        {"Cursor Color", colorValue(colors.cursorOrForeground())},
        {"Selection Color", colorValue(colors.selectionOrAnsi8())},
        {"Bold Color", colorValue(colors.foreground)},
        {"Cursor Text Color", colorValue(colors.background)},
    };
    for (std::size_t i = 0; i < 16; ++i) root.emplace(ansiKey(i), colorValue(colors.ansiColor(i)));
    return PropertyList::xml(root);
}

}  // namespace SchemeFiles

namespace TerminalText {

// Defined in this file because it uses `colorUnder` and `ansiKey`, which are not visible outside
// it.
std::optional<Colors> Colors::fromItermcolors(std::string_view bytes) {
    const std::optional<PropertyList::Value> root = PropertyList::parse(bytes);
    if (!root || !root->dictionary()) return std::nullopt;
    const PropertyList::Dictionary& entries = *root->dictionary();
    Colors colors;
    // All sixteen are required, and reading them in index order is what puts each at its own place
    // in `ansi`.
    for (std::size_t i = 0; i < 16; ++i) {
        std::optional<std::string> color = SchemeFiles::colorUnder(entries, SchemeFiles::ansiKey(i));
        if (!color) return std::nullopt;
        colors.ansi.push_back(std::move(*color));
    }
    const auto foreground = SchemeFiles::colorUnder(entries, "Foreground Color");
    const auto background = SchemeFiles::colorUnder(entries, "Background Color");
    if (!foreground || !background) return std::nullopt;
    colors.foreground = *foreground;
    colors.background = *background;
    colors.cursor = SchemeFiles::colorUnder(entries, "Cursor Color");
    colors.selection = SchemeFiles::colorUnder(entries, "Selection Color");
    return colors;
}

}  // namespace TerminalText
