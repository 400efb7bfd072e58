/*
 * Both samples go through one filter that copies the matching commands and leaves its input
 * unchanged.
 */
#include "Tavrin_Kelvane/Render/PaletteSamples.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace Render {

namespace {

// Walks the commands rather than the ids, so the result keeps the commands' order, and an id that
// no command has simply adds nothing.
std::vector<PaletteCommand> keeping(const std::vector<PaletteCommand>& commands, std::initializer_list<std::string_view> ids) {
    std::vector<PaletteCommand> kept;
    for (const PaletteCommand& command : commands)
        if (std::find(ids.begin(), ids.end(), command.id) != ids.end()) kept.push_back(command);
    return kept;
}

}  // namespace

std::vector<PaletteCommand> paletteSample(const std::vector<PaletteCommand>& commands) {
    return keeping(commands, {"clear", "keep", "detach", "closePane"});
}

std::vector<PaletteCommand> paletteKeepSample(const std::vector<PaletteCommand>& commands) {
    return keeping(commands, {"keep", "rename", "detach"});
}

}  // namespace Render
