// The internet guard's pictures: its pane while the guard runs on the cable, the pane and
// the popover after it moved to the paid backup link, and the pane while the privileged
// helper waits for the owner's approval. The guard's state is published on the monitor's
// controller, which switches nothing and probes nothing here; the fan controller shows
// the helper's state the pane speaks of.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/Render/FanDemo.hpp"
#include "Tavrin_Kelvane/Render/NetGuardDemo.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Render {

namespace netGuardPageSteps {
namespace {

using Kind = FanController::HelperState::Kind;

// What the group's pictures share: the helper's state to put back after the last one,
// and the guard's history, dated once when the first picture is drawn.
struct Segment {
    std::optional<FanController::HelperState> helper;
    std::vector<NetGuardHistoryEntry> history;
};
constexpr const char* keptKey = "netGuardPages";

Segment& segment(RenderRun& run) {
    Segment& kept = run.keep<Segment>(keptKey);
    if (!kept.helper) {
        kept.helper = run.monitor().fans().helper();
        kept.history = NetGuardDemo::history(Clock::now());
    }
    return kept;
}

void publish(RenderRun& run, NetGuardStatus status) {
    run.monitor().netGuard().preview(std::move(status), NetGuardDemo::config(), segment(run).history);
}

}  // namespace
}  // namespace netGuardPageSteps

Outcome netGuardPages(RenderRun& run, std::string_view file) {
    using namespace netGuardPageSteps;
    Monitor& monitor = run.monitor();
    if (file == "settings-internet-on.png") {
        segment(run);
        showFanDemo(monitor.fans(), {Kind::ready, {}});
        publish(run, NetGuardDemo::onPrimary());
        drawSettingsPane(run, SettingsPane::internet, std::string(file));
        return Outcome::drawn;
    }
    if (file == "settings-internet-backup.png") {
        publish(run, NetGuardDemo::onBackup(NetGuardDemo::onPrimary(), Clock::now()));
        showFanDemo(monitor.fans(), {Kind::ready, {}});
        drawSettingsPane(run, SettingsPane::internet, std::string(file));
        return Outcome::drawn;
    }
    if (file == "menu-internet-backup.png") {
        drawMenu(run, MenuPage::load, std::string(file));
        return Outcome::drawn;
    }
    if (file == "settings-internet-approve.png") {
        const FanController::HelperState before = *segment(run).helper;
        showFanDemo(monitor.fans(), {Kind::needsApproval, {}});
        drawSettingsPane(run, SettingsPane::internet, std::string(file));
        showFanDemo(monitor.fans(), before);
        monitor.netGuard().preview(NetGuardStatus{}, NetGuardConfig{}, {});
        run.drop(keptKey);
        return Outcome::drawn;
    }
    return Outcome::notBuilt;
}

}  // namespace Render
