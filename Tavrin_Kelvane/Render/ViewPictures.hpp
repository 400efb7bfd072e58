#pragma once
// The shapes pictures draw their views in: the popover at a page, a settings pane, a
// monitor card, the suggestion panel's content, any view with room around it at a fixed
// width, and a view aligned in a frame of a given width. Each view is made for its one
// picture and freed after it.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <Qt>

#include <memory>
#include <string>

class QWidget;
struct VantorSnapshot;

namespace Render {

class RenderRun;

// The popover's content width, inside its padding: the frame of its lists drawn alone.
inline constexpr int popoverListWidth = 332;

// The popover over the run's monitor, at `page`, at its natural size.
bool drawMenu(RenderRun& run, MenuPage page, const std::string& file);
// The views of one settings pane at their natural size.
bool drawSettingsPane(RenderRun& run, SettingsPane pane, const std::string& file);
// `view` with `padding` on every edge, `width` wide in all, as high as it wants there.
bool drawPadded(RenderRun& run, std::unique_ptr<QWidget> view, int padding, int width, const std::string& file);
// One module's card over the run's monitor's snapshot and history, 16 around it, 340 wide.
bool drawMonitorCard(RenderRun& run, MonitorModule module, const std::string& file);
// `view` laid in a frame `width` wide, aligned in it as `alignment` says, as high as it needs.
// The frame takes the view over and frees it with itself.
void drawInFrame(RenderRun& run, QWidget* view, int width, Qt::Alignment alignment, const std::string& file);
// The suggestion panel's content for the monitor's suggestion, at its natural size.
bool drawSuggestionPanel(RenderRun& run, const std::string& file);

}  // namespace Render
