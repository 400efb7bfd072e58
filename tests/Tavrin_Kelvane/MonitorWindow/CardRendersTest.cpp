/*
 * Renders the module cards and the health card to pictures for a person to look at, with few
 * checks on the content itself. Fixture snapshots go through a quiet monitor into a card that is
 * parented to a frame, and the frame is then drawn. The health card takes a longer path, because
 * its monitor must first find a finished assistant setup in a temporary home, and because its
 * final height is known only after layout events have run. In both tests the monitor is told to
 * terminate after the last card has been drawn.
 */
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "CardFixtures.hpp"

#include "../QuietMonitor.hpp"
#include "../ViewRender.hpp"
#include "ClaudeHome.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace cardRendersTest {
namespace {

using namespace cardFixtures;

struct Render {
    MonitorModule module;
    const char* fixture;  // "" for the plain desktop
    // A function and not a ready snapshot, so a row of the table costs nothing until its turn in
    // the loop.
    VantorSnapshot (*snapshot)();
};

// Every module card over the fixtures that matter to it, rendered for a look.
TEST(CardRenders, EveryModuleOverItsFixtures) {
    Monitor monitor(quietMonitor());
    const MetricHistory points = history();
    const Render renders[] = {
        {MonitorModule::cpu, "", desktop},
        {MonitorModule::cpu, "hybrid-cpu", hybridCpu},
        {MonitorModule::cpu, "no-sensors", noSensors},
        {MonitorModule::memory, "", desktop},
        {MonitorModule::fans, "", desktop},
        {MonitorModule::disk, "", desktop},
        {MonitorModule::disk, "nvme-low-spare", nvmeLowSpare},
        {MonitorModule::disk, "external-disk-growth", externalDiskWithGrowth},
        {MonitorModule::network, "", desktop},
        {MonitorModule::network, "no-sensors", noSensors},
        {MonitorModule::gpu, "", desktop},
        {MonitorModule::power, "laptop-on-battery", laptopOnBattery},
        {MonitorModule::power, "desktop-on-ups", desktopOnUps},
        {MonitorModule::power, "no-sensors", noSensors},
        {MonitorModule::sensors, "seven-temperatures", sevenTemperatures},
        {MonitorModule::sensors, "no-sensors", noSensors},
        {MonitorModule::devices, "earbuds-with-case", earbudsWithCase},
    };
    for (const Render& r : renders) {
        // Kept in a local because the card receives it by reference inside the lambda; it must
        // live until renderView returns.
        const VantorSnapshot snapshot = r.snapshot();
        // Several rows share a module, so the fixture is added to the name to tell their pictures
        // apart, for example monitor-card-cpu-hybrid-cpu. The plain desktop adds nothing.
        const std::string fixture = *r.fixture ? std::string("-") + r.fixture : "";
        const QString name =
            QString::fromStdString("monitor-card-" + std::string(MonitorModules::rawValue(r.module)) + fixture);
        SCOPED_TRACE(name.toStdString());
        renderView(name, 420, [&](QWidget& frame) {
            // release() hands ownership from the smart pointer to the Qt parent given one argument
            // earlier. Keeping the smart pointer as well would delete the card while the frame
            // still needs it.
            ModuleCardContent* card = makeModuleCard(r.module, &frame).release();
            card->present({snapshot, points, monitor, snapshot.metrics.timestamp});
            return card;
        });
    }
    // Four points a second: more points than the chart has pixel columns.
    const MetricHistory dense = history(2400, 0.25);
    const VantorSnapshot snapshot = desktop();
    renderView("monitor-card-cpu-dense-history", 420, [&](QWidget& frame) {
        ModuleCardContent* card = makeModuleCard(MonitorModule::cpu, &frame).release();
        card->present({snapshot, dense, monitor, snapshot.metrics.timestamp});
        return card;
    });
    monitor.willTerminate();
}

// The health card with the assistant link ready: the score, the advice line, what lowers
// the health, and the AI tasks of three apps with their icons and tags.
TEST(CardRenders, TheHealthCardWithTheAssistantLinkReady) {
    claudeHome::Home home;
    // The server entry and the hooks must both be written before the monitor looks at the home,
    // since together they form the setup that the test expects to be found connected.
    claudeHome::write(home.home / ".claude.json", R"({"mcpServers":{"tavrin-vantor":{}}})");
    claudeHome::write(home.settings(), claudeHome::settingsWithOurHooks(home.link() + " hook"));
    const Integration::Setup setup{Integration::Places::of(home.home, home.home / ".config"),
                                   [] { return std::optional<std::string>(); }, 60};
    Monitor::Options options = quietMonitor();
    // The lambda holds its own copy of the setup, so the monitor can call it at any later time
    // without relying on this local.
    options.assistantSetup = [setup] { return setup; };
    Monitor monitor(std::move(options));
    // The result arrives through the event loop, so it is not available right after the call and
    // has to be waited for.
    monitor.refreshIntegration();
    ASSERT_TRUE(pumpUntil([&] { return monitor.integration().has_value(); }));
    // Checked before drawing; otherwise a failed setup would quietly produce a picture of a
    // different state of the card.
    ASSERT_TRUE(monitor.integration()->connected());

    VantorSnapshot snapshot = desktop();
    snapshot.assessment.level = LoadLevel::busy;
    snapshot.assessment.recommendedParallelJobs = 2;
    snapshot.assessment.recommendedBuildThreads = 6;
    Health health;
    health.score = 78;
    health.deductions = {{12, "Memory pressure", "нехватка памяти", std::nullopt}, {7, "Swap in use", "своп занят", std::nullopt}};
    snapshot.health = health;
    const auto ai = ProcessCategory::aiTask;
    snapshot.aiTasks = {process(5101, "node", "/opt/claude/node", 48.2, 900, ai),
                        process(5102, "cargo", "/usr/bin/cargo", 131.0, 1400, ai),
                        process(5103, "tsc", "/opt/claude/tsc", 12.5, 300, ai)};
    // The first and third tasks share an app name, and the second is left with whatever the
    // fixture gave it.
    snapshot.aiTasks[0].appName = "Claude";
    snapshot.aiTasks[2].appName = "Claude";
    // Laid out as the page lays it out: in a layout, with the events that follow showing.
    const QString folder = rendersFolder();
    for (const bool dark : {false, true}) {
        // The frame lives for one pass of the loop and owns its layout and card, so both are gone
        // before the next appearance is drawn and before the monitor terminates.
        QWidget frame;
        // Set before the card is created, so the card's widgets start out with the right colours.
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(16, 16, 16, 16);
        auto* card = new HealthCard(monitor, AppLanguage::ru, &frame);
        column->addWidget(card);
        card->present(snapshot);
        // Must precede show(): the widget then gets its show and layout events without a window
        // appearing.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        // The margins take 16 on either side, which leaves the card exactly 420.
        frame.setFixedWidth(420 + 32);
        frame.show();
        // Queued layout work has to run first, or the height asked for next would describe an
        // unfinished layout.
        pumpQueued();
        // heightForWidth() is negative when nothing in the layout depends on the width, and the
        // size hint is used then. The second pump lets the new height settle before the picture is
        // taken.
        frame.setFixedHeight(frame.heightForWidth(frame.width()) > 0 ? frame.heightForWidth(frame.width())
                                                                      : frame.sizeHint().height());
        pumpQueued();
        const QString file = folder + "/monitor-card-health" + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
    monitor.willTerminate();
}

}  // namespace
}  // namespace cardRendersTest
