/*
 * Pads a size on the left to ten characters: a text of six gets four spaces in front.
 */
#include "tavvan/SizeText.hpp"

#include "VantorCore/Text/SizeText.hpp"

namespace tavvan {

std::string fixedWidthSize(std::optional<std::int64_t> bytes) {
    constexpr std::size_t width = 10;
    if (!bytes) return "      ? GB";
    const std::string text = Text::sizeText(*bytes);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace tavvan
