// The pictures of the AI pane with a standard and a custom memory ceiling and with the
// queue guard's time limits, the popover's editor of another ceiling, its health details
// and the overload guard's line. The pane reads the settings document, so the pictures
// store the values it shows there; the queue guard's go back right after their pictures,
// the ceiling stays removed until the run puts everything back.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Platform/HostStats.hpp"
#include "Platform/ProcFs.hpp"
#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "Tavrin_Kelvane/Queue/HealthDetails.hpp"
#include "Tavrin_Kelvane/Render/FanDemo.hpp"
#include "Tavrin_Kelvane/Render/GuardDemo.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/ViewPictures.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <string>

namespace Render {

namespace guardPageSteps {
namespace {

void store(RenderRun& run, std::string_view key, std::int64_t value) {
    run.stage(std::string(key), DefaultsValue(value));
}

}  // namespace
}  // namespace guardPageSteps

Outcome guardPages(RenderRun& run, std::string_view file) {
    using namespace guardPageSteps;
    Monitor& monitor = run.monitor();
    const std::string name(file);
    if (file == "settings-ai-ceiling.png") {
        store(run, OverloadGuard::ceilingKey, 6144);
        const FanController::HelperState before = monitor.fans().helper();
        showFanDemo(monitor.fans(), {FanController::HelperState::Kind::needsApproval, {}});
        drawSettingsPane(run, SettingsPane::ai, name);
        showFanDemo(monitor.fans(), before);
        return Outcome::drawn;
    }
    if (file == "settings-ai-ceiling-custom.png") {
        store(run, OverloadGuard::ceilingKey, 10240);
        drawSettingsPane(run, SettingsPane::ai, name);
        return Outcome::drawn;
    }
    if (file == "menu-ceiling-other.png") {
        CeilingEditor editor(10, OptionTexts::memoryGB(HostStats::physicalMemory(ProcFs::defaultRoot)), [](int) {},
                             [] {});
        // Drawn as a plain window, which grabs no keyboard, and taken down by the capture
        // without being deleted.
        editor.setWindowFlags(Qt::Window);
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        run.renderPNG(editor, name);
        run.stage(std::string(OverloadGuard::ceilingKey), std::nullopt);
        return Outcome::drawn;
    }
    if (file == "settings-ai-queue-guard.png") {
        store(run, QueueGuardSettings::limitKey, 120);
        store(run, QueueGuardSettings::silentKey, 20);
        drawSettingsPane(run, SettingsPane::ai, name);
        return Outcome::drawn;
    }
    if (file == "settings-ai-queue-guard-d104.png") {
        store(run, QueueGuardSettings::limitKey, 120);
        store(run, QueueGuardSettings::silentKey, 20);
        store(run, QueueGuardSettings::stopSilentKey, 20);
        store(run, QueueGuardSettings::simulatorJobsKey, 2);
        drawSettingsPane(run, SettingsPane::ai, name);
        for (std::string_view key : {QueueGuardSettings::stopSilentKey, QueueGuardSettings::simulatorJobsKey,
                                     QueueGuardSettings::limitKey, QueueGuardSettings::silentKey})
            run.restore(std::string(key));
        return Outcome::drawn;
    }
    if (file == "menu-health.png") {
        const std::optional<VantorSnapshot>& snapshot = monitor.snapshot();
        if (!snapshot || !snapshot->health) return Outcome::skipped;
        HealthDetails details(*snapshot->health);
        run.renderPNG(details, name);
        return Outcome::drawn;
    }
    if (file == "menu-guard.png") {
        drawInFrame(run, new GuardLine(demoOverloadGuard(Clock::now()), [](std::int32_t) {}), popoverListWidth,
                    Qt::AlignHCenter, name);
        return Outcome::drawn;
    }
    return Outcome::notBuilt;
}

}  // namespace Render
