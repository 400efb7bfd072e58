// The move window over a demonstration disk and folders, and the popover's list of
// folders whose external disk is away. Nothing is measured and nothing is moved: a fresh
// model and the monitor's list are filled with demonstration records.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Move/MoveView.hpp"
#include "Tavrin_Kelvane/Popover/LoadNotices.hpp"
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Render/MoveDemo.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"

#include <string>

namespace Render {

namespace movePageSteps {
namespace {

void drawMoveWindow(RenderRun& run, const std::string& file) {
    const Date now = Clock::now();
    MoveModel model;
    MoveModel::Preview shown;
    shown.disks = {MoveDemo::disk()};
    shown.items = MoveDemo::candidates();
    shown.moved = {MoveDemo::movedFolder(now)};
    shown.selected = MoveDemo::selection();
    model.preview(std::move(shown));
    // Chosen as the owner would: the run puts the remembered disk back at its end.
    model.setDiskPath(model.disks().empty() ? std::string() : model.disks().front().path);
    MoveView view(model, [] {});
    view.rebuildNow();
    run.renderPNG(view, file);
}

void drawAwayFolders(RenderRun& run, const std::string& file) {
    Monitor& monitor = run.monitor();
    monitor.publishMovedAwayForRender(MoveDemo::awayFolders(Clock::now()));
    {
        MenuView::Options options;
        options.actions = PopoverActions{};
        MenuView menu(monitor, std::move(options));
        // The popover's own list, taken out of the popover, which goes with this block.
        QWidget* list = menu.loadPage()->notices()->movedList();
        list->show();
        // The list fills the frame, its rows starting at the leading edge: its lines wrap
        // at the frame's width as they do in the popover.
        drawInFrame(run, list, popoverListWidth, {}, file);
    }
    monitor.publishMovedAwayForRender({});
}

}  // namespace
}  // namespace movePageSteps

Outcome movePages(RenderRun& run, std::string_view file) {
    using namespace movePageSteps;
    if (file == "move.png") {
        drawMoveWindow(run, std::string(file));
        return Outcome::drawn;
    }
    if (file == "menu-moved-away.png") {
        drawAwayFolders(run, std::string(file));
        return Outcome::drawn;
    }
    return Outcome::notBuilt;
}

}  // namespace Render
