// The power pages over the fixture machine: the two sources' cards and spans at their
// sizes, the phone's notice on the card, the folders and pointers the pages hold only
// while they are drawn, and no page at all without a sensor report.

#include "RenderFixture.hpp"
#include "DemoPageChecks.hpp"

#include "Tavrin_Kelvane/Access/AccessProbes.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"
#include "VantorCore/Power/PowerHistory.hpp"

#include <gtest/gtest.h>

namespace powerHistoryPagesTest {
namespace {

namespace fs = std::filesystem;

TEST(PowerHistoryPages, BothSourcesCardsAndSpansAtTheirSizesThenThePointersGoBack) {
    const std::vector<std::string> files = demoPageChecks::filesOf(Render::powerHistoryPages);
    ASSERT_EQ(files.size(), 13u);
    EXPECT_EQ(files.front(), "monitor-power-history-ups-phone-off.png");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const demoPageChecks::RunPalette palette(dark);
        RenderFixture f(dark);
        for (const std::string& file : files) {
            EXPECT_EQ(Render::powerHistoryPages(*f.run, file), Render::Outcome::drawn) << file;
            EXPECT_TRUE(fs::exists(f.file(file))) << file;
            if (file == files.front()) {
                // While the pages are drawn, the history and the remote folder are the run's
                // own, in a private folder of the product's places.
                const std::optional<fs::path> history = PowerHistory::directoryOverride();
                const std::optional<fs::path> remote = RemoteIdentity::folderOverride();
                ASSERT_TRUE(history && remote);
                EXPECT_EQ(history->filename(), "ups");
                const fs::path base = history->parent_path();
                EXPECT_EQ(remote->parent_path(), base);
                EXPECT_EQ(base.parent_path(), Paths::productData());
                EXPECT_TRUE(base.filename().string().starts_with("qv-render-power-"));
                EXPECT_EQ(AccessProbes::modeOf(base), 0700u);
                EXPECT_TRUE(PowerHistoryModel::renderingScreenshots());
            }
        }
        for (const auto& [file, size] : std::vector<std::pair<std::string, QSize>>{
                 {"power-history-ups-day.png", {760, 764}},
                 {"power-history-ups-month.png", {760, 764}},
                 {"power-history-ups-guide.png", {560, 764}},
                 {"power-history-ups-narrow.png", {500, 764}},
                 {"power-history-macbook-long.png", {760, 764}},
             })
            EXPECT_EQ(f.image(file).size(), size) << file;
        const QImage phoneOff = f.image("monitor-power-history-ups-phone-off.png");
        const QImage phoneOn = f.image("monitor-power-history-ups.png");
        EXPECT_EQ(phoneOff.width(), 340);
        EXPECT_EQ(f.image("monitor-power-history-macbook.png").width(), 340);
        // The notice that the phone will not hear of an outage takes more lines than
        // the one that it will.
        EXPECT_GT(phoneOff.height(), phoneOn.height());

        EXPECT_EQ(PowerHistory::directoryOverride(), std::nullopt);
        EXPECT_EQ(RemoteIdentity::folderOverride(), std::nullopt);
        EXPECT_FALSE(PowerHistoryModel::renderingScreenshots());
        // The demonstration UPS was the cards' alone: the run's sample has none.
        EXPECT_FALSE(f.monitor->snapshot()->sensors->ups);
        EXPECT_EQ(demoPageChecks::foldersNamed("qv-render-power-"), 0u);
        // The owner's own history and remote folder were never made.
        EXPECT_FALSE(fs::exists(Paths::productData() / "power"));
        EXPECT_FALSE(fs::exists(RemoteIdentity::defaultFolder()));
        const std::string tone = dark ? "dark" : "light";
        for (const char* page : {"monitor-power-history-ups-phone-off", "power-history-ups-month", "power-history-macbook-week"})
            demoPageChecks::keep(f, std::string(page) + ".png", page, tone);
    }
}

TEST(PowerHistoryPages, NoSensorReportNoPagesAndNoFolder) {
    RenderFixture f(false, [] {
        VantorSnapshot snapshot = cardFixtures::noSensors();
        snapshot.metrics.timestamp = Clock::now();
        return snapshot;
    });
    for (const std::string& file : demoPageChecks::filesOf(Render::powerHistoryPages)) {
        EXPECT_EQ(Render::powerHistoryPages(*f.run, file), Render::Outcome::skipped) << file;
        EXPECT_FALSE(fs::exists(f.file(file))) << file;
    }
    EXPECT_EQ(demoPageChecks::foldersNamed("qv-render-power-"), 0u);
    EXPECT_EQ(PowerHistory::directoryOverride(), std::nullopt);
}

// A card with nothing to show is no page: a machine without a battery or a power reading.
TEST(PowerHistoryPages, AMachineWithoutBatteryOrPowerReadingShowsItsCardWithADemonstrationBattery) {
    RenderFixture f(false, [] {
        VantorSnapshot snapshot = cardFixtures::desktop();
        snapshot.metrics.timestamp = Clock::now();
        snapshot.sensors->systemWatts.reset();
        return snapshot;
    });
    EXPECT_EQ(Render::powerHistoryPages(*f.run, "monitor-power-history-ups.png"), Render::Outcome::drawn);
    EXPECT_EQ(Render::powerHistoryPages(*f.run, "monitor-power-history-macbook.png"), Render::Outcome::drawn);
    EXPECT_EQ(Render::powerHistoryPages(*f.run, "power-history-macbook-long.png"), Render::Outcome::drawn);
    // The card, not an empty frame: far taller than its padding.
    EXPECT_GT(f.image("monitor-power-history-macbook.png").height(), 100);
    keepRender(f, "monitor-power-history-macbook.png", false);
    EXPECT_EQ(demoPageChecks::foldersNamed("qv-render-power-"), 0u);
}

}  // namespace
}  // namespace powerHistoryPagesTest
