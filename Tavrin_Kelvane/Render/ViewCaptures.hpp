#pragma once
// A view in a frame of a given width, aligned in it; with the popover and settings-pane
// pictures of ViewPictures.hpp.

#include "Tavrin_Kelvane/Render/ViewPictures.hpp"

#include <Qt>

#include <string>

class QWidget;

namespace Render {

class RenderRun;

// The popover's content width, inside its padding: the frame of its lists drawn alone.
inline constexpr int popoverListWidth = 332;

// `view` laid in a frame `width` wide, aligned in it as `alignment` says, as high as it needs.
// The frame takes the view over and frees it with itself.
void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file);

}  // namespace Render
