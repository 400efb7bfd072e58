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
#include "Tavrin_Kelvane/Render/ViewCaptures.hpp"

#include <optional>
#include <string>

namespace Render {

namespace netGuardPageSteps {
namespace {

using Kind = FanController::HelperState::Kind;

// What the group puts back after its last picture.
struct Saved {
    std::optional<FanController::HelperState> helper;
};
constexpr const char* keptKey = "netGuardPages";

Saved& saved(RenderRun& run) {
    Saved& kept = run.keep<Saved>(keptKey);
    if (!kept.helper) kept.helper = run.monitor().fans().helper();
    return kept;
}

void publish(RenderRun& run, NetGuardStatus status) {
    run.monitor().netGuard().preview(std::move(status), NetGuardDemo::config(), NetGuardDemo::history(Clock::now()));
}

}  // namespace
}  // namespace netGuardPageSteps

Outcome netGuardPages(RenderRun& run, std::string_view file) {
    using namespace netGuardPageSteps;
    Monitor& monitor = run.monitor();
    if (file == "settings-internet-on.png") {
        saved(run);
        showFanDemo(monitor.fans(), {Kind::ready, {}});
        publish(run, NetGuardDemo::onPrimary());
        drawSettingsPane(run, SettingsPane::internet, std::string(file));
        return Outcome::drawn;
    }
    if (file == "settings-internet-backup.png") {
        saved(run);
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
        const FanController::HelperState before = *saved(run).helper;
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
