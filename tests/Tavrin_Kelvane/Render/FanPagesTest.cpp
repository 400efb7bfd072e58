// The fan pictures: eight scenarios of four pictures each on the monitor's controller
// turned demo instance, the fans forced exactly where the preset in force drives them,
// the general pane with the helper ready last, and none of them without a sensor
// reading. A few pictures are kept in build/tests/renders/.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include <gtest/gtest.h>

namespace fanPagesTest {
namespace {

using Render::Outcome;
using Kind = FanController::HelperState::Kind;

// Picks the pages whose builder is fanPages, in the catalogue's order, which the first test then
// holds to the order of the scenarios.
std::vector<std::string> fanFiles() {
    std::vector<std::string> files;
    for (const Render::Page& page : Render::catalogue())
        if (page.build == &Render::fanPages) files.emplace_back(page.file);
    return files;
}

// What one scenario must leave on the controller: the state of the helper, and whether the fans
// are driven.
struct Expected {
    const char* name;
    Kind helper;
    bool forced;
};
// The order has to match the catalogue. A ready helper alone does not force the fans: "ready" and
// "hot-idle" leave them as they are, while "hot-on" differs from "hot-idle" only in that they are
// forced.
const Expected scenarios[] = {
    {"off", Kind::notInstalled, false}, {"approve", Kind::needsApproval, false}, {"ready", Kind::ready, false},
    {"boost", Kind::ready, true},       {"applying", Kind::ready, true},         {"hot-idle", Kind::ready, false},
    {"hot-on", Kind::ready, true},      {"unavailable", Kind::unavailable, false},
};

TEST(FanPages, EightScenariosOfFourPicturesThenTheHelperReady) {
    const std::vector<std::string> files = fanFiles();
    // Eight scenarios of four pictures make 32, and the general pane with the helper ready is the
    // 33rd.
    ASSERT_EQ(files.size(), 33u);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        RenderFixture f(dark);
        // The monitor's own controller, followed through all the pages, so each check sees what
        // the page just drawn has staged.
        FanController& fans = f.monitor->fans();
        std::size_t next = 0;
        for (const Expected& scenario : scenarios) {
            const std::string name = std::string("fans-") + scenario.name + ".png";
            // For "off" these are fans-off.png, card-fans-off.png, card-narrow-fans-off.png and
            // settings-fans-off.png.
            const std::string pictures[] = {name, "card-" + name, "card-narrow-" + name, "settings-" + name};
            for (const std::string& picture : pictures) {
                // Takes the next file of the catalogue in step with the scenarios. A mismatch ends
                // the test, because later pictures would be checked against the wrong scenario.
                ASSERT_EQ(files[next++], picture);
                EXPECT_EQ(Render::fanPages(*f.run, picture), Outcome::drawn) << picture;
                // What the pictures show of the controller, and that it stays a demo instance.
                EXPECT_TRUE(fans.previewed());
                EXPECT_EQ(fans.helper().kind, scenario.helper) << picture;
                EXPECT_TRUE(fans.helper().reason.empty());
                ASSERT_EQ(fans.lastFans().size(), 2u);
                for (const FanInfo& fan : fans.lastFans()) {
                    EXPECT_EQ(fan.manual, scenario.forced) << picture;
                    // Compares two truths, so it fails both when a forced fan is not at 4000 and
                    // when an idle one is.
                    EXPECT_EQ(fan.rpm == 4000.0, scenario.forced) << picture;
                }
            }
            EXPECT_EQ(f.image(name).width(), 388) << name;
            EXPECT_EQ(f.image("card-" + name).width(), 340);
            EXPECT_EQ(f.image("card-narrow-" + name).width(), 302);
            EXPECT_EQ(f.image("settings-" + name).width(), 680);
        }
        EXPECT_EQ(fans.lastFans().front().rpm, 2400.0);  // the unavailable scenario's idle speeds
        // After 32 steps `next` is 32, the index of the last file.
        ASSERT_EQ(files[next], "settings-general-helper-ready.png");
        EXPECT_EQ(Render::fanPages(*f.run, files[next]), Outcome::drawn);
        EXPECT_EQ(f.image(files[next]).width(), 680);
        EXPECT_EQ(fans.helper().kind, Kind::ready);
        // The general pane must not inherit a scenario: the preset is automatic again, and the
        // heat, the processor reading and the time of applying are gone.
        EXPECT_EQ(fans.preset(), FanPreset::automatic);
        EXPECT_FALSE(fans.hot());
        EXPECT_FALSE(fans.cpuMax());
        EXPECT_FALSE(fans.applyingSince());
        for (const std::string& file : files) EXPECT_TRUE(f.run->wrote(file)) << file;
        for (const char* page : {"fans-off.png", "fans-hot-on.png", "card-fans-boost.png", "card-narrow-fans-ready.png",
                                 "settings-fans-applying.png", "settings-fans-boost.png", "settings-fans-off.png",
                                 "settings-general-helper-ready.png"}) {
            const QString kept = rendersFolder() + "/render-" + QString(page).chopped(4) + (dark ? "-dark.png" : "-light.png");
            // An older copy has to be removed first, as QFile::copy does not overwrite.
            QFile::remove(kept);
            EXPECT_TRUE(QFile::copy(QString::fromStdString(f.file(page).string()), kept));
        }
    }
}

TEST(FanPages, TheHotPresetForcesTheFansOnlyOnceTheMachineIsHot) {
    RenderFixture f;
    FanController& fans = f.monitor->fans();
    ASSERT_EQ(Render::fanPages(*f.run, "fans-hot-idle.png"), Outcome::drawn);
    // The preset chosen and the one in force are separate. At 61 degrees hot is chosen but
    // automatic is in force, so the fans keep 2400 and 2500 and have no target.
    EXPECT_EQ(fans.preset(), FanPreset::hot);
    EXPECT_EQ(fans.effectivePreset(), FanPreset::automatic);
    EXPECT_EQ(fans.cpuMax(), 61.0);
    EXPECT_EQ(fans.lastFans()[0].rpm, 2400.0);
    EXPECT_EQ(fans.lastFans()[1].rpm, 2500.0);
    EXPECT_FALSE(fans.lastFans()[0].targetRPM);
    // Drawn on the same run right after the idle scenario, so the controller has to move from one
    // to the other.
    ASSERT_EQ(Render::fanPages(*f.run, "fans-hot-on.png"), Outcome::drawn);
    EXPECT_NE(fans.effectivePreset(), FanPreset::automatic);  // the hot preset's speed
    EXPECT_EQ(fans.cpuMax(), 86.0);
    EXPECT_EQ(fans.lastFans()[1].targetRPM, 4000.0);
    // Forcing sets the target to 4000 but leaves the fan's own upper limit of 5900.
    EXPECT_EQ(fans.lastFans()[1].maxRPM, 5900.0);
    ASSERT_EQ(Render::fanPages(*f.run, "fans-applying.png"), Outcome::drawn);
    EXPECT_TRUE(fans.applyingSince());
}

TEST(FanPages, WithoutASensorReadingNoneIsDrawn) {
    RenderFixture f(false, [] {
        VantorSnapshot snapshot = cardFixtures::desktop();
        snapshot.metrics.timestamp = Clock::now();
        // Only the sensor report is taken away from the desktop fixture, so nothing else can be
        // the reason for skipping.
        snapshot.sensors.reset();
        return snapshot;
    });
    for (const std::string& file : fanFiles()) {
        EXPECT_EQ(Render::fanPages(*f.run, file), Outcome::skipped) << file;
        EXPECT_FALSE(std::filesystem::exists(f.file(file))) << file;
    }
    // The controller must not have been turned into a demo instance for pages that were never
    // drawn.
    EXPECT_FALSE(f.monitor->fans().previewed());
    EXPECT_EQ(Render::fanPages(*f.run, "fans-other.png"), Outcome::notBuilt);
}

// The flag says whether it is a picture run. With it `connect` is empty, so there is nothing to
// call, while an ordinary run does have one.
TEST(FanPages, TheControllerOfAPictureRunHasNoWayToTheHelper) {
    EXPECT_FALSE(FanEnvironment::application(true).connect);
    EXPECT_TRUE(FanEnvironment::application(false).connect);
}

}  // namespace
}  // namespace fanPagesTest
