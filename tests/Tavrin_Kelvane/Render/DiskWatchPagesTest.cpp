// Drive wear, the UPS on mains and on battery and the busy simulator, staged in three
// steps over a copy of the run's snapshot: every picture, what each step shows, and the
// snapshot found put back afterwards; without a sensor report nothing is drawn.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

namespace diskWatchPagesTest {
namespace {

using Render::Outcome;

// The order matters, because the steps are staged as the pages are drawn: the UPS is on mains at
// the first page and on battery by monitor-disk-fail.png, and the snapshot found is back only
// after the last.
const std::vector<std::string> pages{
    "menu-disk-watch.png",   "menu-system-ups.png",          "menu-apps-simulator.png",
    "settings-notifications-ups.png", "monitor-power-ups.png", "mymacs-simulator.png",
    "panel-simulator.png",   "menu-disk-fail.png",           "menu-system-ups-battery.png",
    "monitor-power-ups-battery.png", "monitor-disk-fail.png",  "menu-disk-two.png",
    "monitor-disk-verdicts.png"};

// The fixture desktop already running the simulator, among its other apps.
VantorSnapshot withSimulator() {
    VantorSnapshot snapshot = cardFixtures::desktop();
    // The reading is stamped with the present time, so the fixture does not carry a fixed one.
    snapshot.metrics.timestamp = Clock::now();
    // Put in front of the other apps under the same bundle path the test counts by, so the
    // demonstration simulator has one to replace.
    snapshot.apps.insert(snapshot.apps.begin(),
                         AppGroup("Simulator", Classifier::simulatorApp, "com.apple.iphonesimulator", 4242, 3, 9.0,
                                  1u << 28, ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt));
    return snapshot;
}

// A snapshot as the store writes it, to compare whole snapshots.
std::optional<std::string> text(const VantorSnapshot& snapshot) {
    Json::Writer writer(Json::Form::queue);
    Json::encode(writer, snapshot);
    return writer.finish();
}

// False when the monitor has no snapshot at all.
bool same(const std::optional<VantorSnapshot>& a, const VantorSnapshot& b) { return a && text(*a) == text(b); }

TEST(DiskWatchPages, ThreeStagesOverACopyOfTheSnapshotThatGoesBackAfterTheLast) {
    for (const bool dark : {false, true}) {
        RenderFixture f(dark, [] { return withSimulator(); });
        Monitor& monitor = *f.monitor;
        // A copy, not a reference: the monitor's snapshot is replaced while the pages are drawn,
        // and this one has to stay as it was for the comparison at the end.
        const VantorSnapshot found = *monitor.snapshot();

        for (const std::string& page : pages) {
            // Stops the test at the first page not drawn, since the checks below look into the
            // drives and the UPS that the stage puts in place.
            ASSERT_EQ(Render::diskWatchPages(*f.run, page), Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
            const VantorSnapshot& shown = *monitor.snapshot();
            if (page == "menu-disk-watch.png") {
                // The demonstration simulator comes first, and only once.
                ASSERT_FALSE(shown.apps.empty());
                EXPECT_EQ(shown.apps[0].processCount, 212);
                // The first place alone would not show whether the simulator found on the machine
                // is still further down the list, so the entries are counted too.
                EXPECT_EQ(std::ranges::count_if(shown.apps, [](const AppGroup& app) {
                              return app.bundlePath == Classifier::simulatorApp;
                          }),
                          1);
                EXPECT_FALSE(shown.extras->hdds);
                EXPECT_EQ(shown.extras->drives->at(0).percentUsed, 84);
                EXPECT_FALSE(shown.sensors->ups->onBattery);
            }
            if (page == "panel-simulator.png") {
                EXPECT_FALSE(monitor.suggestion());
            }
            // Both pages are checked because the battery state has to last through the third step
            // as well, not just through the one that sets it.
            if (page == "monitor-disk-fail.png" || page == "menu-disk-two.png") {
                EXPECT_TRUE(shown.sensors->ups->onBattery) << page;
                EXPECT_EQ(shown.sensors->ups->percent, 64) << page;
                EXPECT_EQ(shown.sensors->ups->minutesLeft, 14) << page;
            }
            if (page == "monitor-disk-fail.png") {
                EXPECT_EQ(shown.extras->drives->at(0).mediaErrors, 3u);
            }
        }
        // Runs after the last page, when the staged copy must have given way to the very content
        // found at the start.
        EXPECT_TRUE(same(monitor.snapshot(), found));
        EXPECT_FALSE(monitor.suggestion());

        EXPECT_EQ(f.image("mymacs-simulator.png").size(), QSize(620, 524));
        EXPECT_EQ(f.image("monitor-power-ups.png").width(), 340);
        EXPECT_EQ(f.image("monitor-disk-verdicts.png").width(), 340);
        for (const char* page : {"menu-disk-fail.png", "monitor-power-ups-battery.png", "monitor-disk-verdicts.png",
                                 "mymacs-simulator.png"}) {
            // Cuts off ".png" so that the tone can go between the name and the extension, as in
            // "render-menu-disk-fail-dark.png".
            const std::string stem = std::string(page).substr(0, std::string(page).size() - 4);
            // This form of copy_file throws when it fails, so a picture that cannot be kept fails
            // the test.
            std::filesystem::copy_file(f.file(page),
                                       rendersFolder().toStdString() + "/render-" + stem +
                                           (dark ? "-dark" : "-light") + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

TEST(DiskWatchPages, WithoutASensorReportNoneIsDrawnAndTheSnapshotStays) {
    // The same kind of fixture, but from a snapshot without sensors, so there is no UPS report to
    // build the steps on.
    RenderFixture f(false, [] {
        VantorSnapshot snapshot = cardFixtures::noSensors();
        snapshot.metrics.timestamp = Clock::now();
        return snapshot;
    });
    const VantorSnapshot found = *f.monitor->snapshot();
    for (const std::string& page : pages) {
        EXPECT_EQ(Render::diskWatchPages(*f.run, page), Outcome::skipped) << page;
        // Compared after each page, so a step that staged something and then skipped the drawing
        // would be caught at once.
        EXPECT_TRUE(same(f.monitor->snapshot(), found)) << page;
    }
    // Skipped has to mean that no file was left behind either, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(f.out.path()));
    EXPECT_EQ(Render::diskWatchPages(*f.run, "menu.png"), Outcome::notBuilt);
}

}  // namespace
}  // namespace diskWatchPagesTest
