#pragma once
// Captures several groups of pictures make alike: the popover on one of its pages, one
// pane of the settings on its own, and a view in a frame of a given width.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <Qt>

#include <string>

class QWidget;

namespace Render {

class RenderRun;

// The popover's content width, inside its padding: the frame of its lists drawn alone.
inline constexpr int popoverListWidth = 332;

// The popover over the run's monitor, on `page`, at its own size. Its buttons lead nowhere.
void drawMenu(RenderRun& run, MenuPage page, const std::string& file);
// One pane of the settings over the run's monitor, at its own width and the height it needs there.
void drawSettingsPane(RenderRun& run, SettingsPane pane, const std::string& file);
// `view` laid in a frame `width` wide, aligned in it as `alignment` says, as high as it needs.
// The frame takes the view over and frees it with itself.
void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file);

}  // namespace Render
