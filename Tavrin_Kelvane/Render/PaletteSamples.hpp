#pragma once
// The few terminal commands the palette pictures show instead of the whole list.

#include "Tavrin_Kelvane/Palette/PaletteCommand.hpp"

#include <vector>

namespace Render {

// The commands "clear", "keep", "detach" and "closePane", in the palette's order.
std::vector<PaletteCommand> paletteSample(const std::vector<PaletteCommand>& commands);
// The commands "keep", "rename" and "detach", in the palette's order.
std::vector<PaletteCommand> paletteKeepSample(const std::vector<PaletteCommand>& commands);

}  // namespace Render
