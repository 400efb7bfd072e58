// The remote-access pages: the connector's five states and the remote-access view's
// three, each over exactly the files written before it, at their sizes, in a private
// folder that is gone, with the pointer to it, after the last page.

#include "DemoPageChecks.hpp"
#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Access/AccessProbes.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "LinkCore/Watchdog.hpp"
#include "Tavrin_Kelvane/Render/RemoteDemo.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"

#include <gtest/gtest.h>

namespace remotePagesTest {
namespace {

namespace fs = std::filesystem;

TEST(RemotePages, TheConnectorThenTheDevicesAtTheirSizesThenTheFolderGoes) {
    const std::vector<std::string> files = demoPageChecks::filesOf(Render::remotePages);
    ASSERT_EQ(files.size(), 8u);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const demoPageChecks::RunPalette palette(dark);
        RenderFixture f(dark);
        for (const std::string& file : files) {
            EXPECT_EQ(Render::remotePages(*f.run, file), Render::Outcome::drawn) << file;
            EXPECT_TRUE(fs::exists(f.file(file))) << file;
            if (file == "remote-claude-code.png") {
                const std::optional<fs::path> remote = RemoteIdentity::folderOverride();
                ASSERT_TRUE(remote);
                EXPECT_EQ(remote->parent_path(), Paths::productData());
                EXPECT_TRUE(remote->filename().string().starts_with("qv-render-claude-"));
                EXPECT_EQ(AccessProbes::modeOf(*remote), 0700u);
                EXPECT_EQ(ClaudeRemote::readOutcome(), (ClaudeRemote::Outcome{"r1", false, 2}));
                EXPECT_TRUE(ClaudeRemote::pendingApproval());
            }
            if (file == "remote-claude-refused.png") {
                EXPECT_EQ(ClaudeRemote::readOutcome(), (ClaudeRemote::Outcome{"r1", false, 0}));
                EXPECT_FALSE(ClaudeRemote::pendingApproval());
                EXPECT_TRUE(ClaudeRemote::connectWindowEnd());
            }
            if (file == "remote-claude-connected.png") {
                const std::vector<ClaudeRemote::Grant> grants = ClaudeRemote::loadGrants();
                ASSERT_EQ(grants.size(), 2u);
                EXPECT_EQ(grants[0].client, "Claude");
                EXPECT_EQ(grants[0].lastTool, "run_command");
                EXPECT_EQ(grants[1].client, "Claude Code");
                EXPECT_FALSE(ClaudeRemote::connectWindowEnd());
                EXPECT_FALSE(ClaudeRemote::readOutcome());
            }
            if (file == "remote-access-runner.png") {
                std::vector<std::string> names;
                for (const RemoteIdentity::Device& device : RemoteIdentity::devices()) names.push_back(device.name);
                EXPECT_EQ(names, (std::vector<std::string>{"MacBook Air", "iPhone"}));
                const std::string mac = RemoteIdentity::devices().front().id();
                EXPECT_EQ(RemoteIdentity::screenIDs(), std::set<std::string>{mac});
                EXPECT_EQ(RemoteIdentity::runnerIDs(), std::set<std::string>{mac});
                EXPECT_EQ(RemoteIdentity::idleMinutes(), 15);
            }
        }
        EXPECT_EQ(RemoteIdentity::folderOverride(), std::nullopt);
        EXPECT_EQ(demoPageChecks::foldersNamed("qv-render-claude-"), 0u);
        EXPECT_FALSE(fs::exists(RemoteIdentity::defaultFolder()));

        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        for (const std::string& file : files) {
            EXPECT_EQ(f.image(file).width(), 480) << file;
            EXPECT_EQ(f.image(file).pixelColor(1, 1), window) << file;
        }
        // Each access page is as tall as all it shows: the runner's options and then the
        // watchdog's line make it taller, and its last line (the "Mac: …" footer) is in it.
        EXPECT_LT(f.image("remote-access-screen.png").height(), f.image("remote-access-runner.png").height());
        EXPECT_LT(f.image("remote-access-runner.png").height(), f.image("remote-access-watchdog.png").height());
        for (const char* page : {"remote-access-screen.png", "remote-access-runner.png", "remote-access-watchdog.png"}) {
            const QImage image = f.image(page);
            bool footer = false;
            for (int y = image.height() - 30; y < image.height() && !footer; ++y)
                for (int x = 0; x < 200 && !footer; ++x) footer = image.pixelColor(x, y) != window;
            EXPECT_TRUE(footer) << page;
        }
        // Each step changes what the connector shows.
        for (std::size_t i = 1; i < 5; ++i) EXPECT_NE(f.image(files[i - 1]), f.image(files[i])) << files[i];
        const std::string tone = dark ? "dark" : "light";
        for (const char* page : {"remote-claude-code", "remote-claude-connected", "remote-access-watchdog"})
            demoPageChecks::keep(f, std::string(page) + ".png", page, tone);
    }
}

// A page drawn on its own shows the files of every step before it; a run that ends
// before the last page still puts the folder back.
TEST(RemotePages, APageOnItsOwnWritesTheStepsBeforeItAndTheRunsEndPutsTheFolderBack) {
    RenderFixture f;
    ASSERT_EQ(Render::remotePages(*f.run, "remote-access-runner.png"), Render::Outcome::drawn);
    EXPECT_EQ(ClaudeRemote::loadGrants().size(), 2u);
    EXPECT_EQ(RemoteIdentity::runnerIDs().size(), 1u);
    EXPECT_TRUE(PushNotifier::registrations().empty());  // the watchdog's step is later
    ASSERT_TRUE(RemoteIdentity::folderOverride());
    f.run->finish();
    EXPECT_EQ(RemoteIdentity::folderOverride(), std::nullopt);
    EXPECT_EQ(demoPageChecks::foldersNamed("qv-render-claude-"), 0u);
}

// The watchdog's record is written through the watchdog itself: armed, with the phone
// watching and its check-in 40 s ago; no check-in leaves for the relay.
TEST(RemotePages, ThePhonesWatchdogCheckedInFortySecondsAgo) {
    TestFolder remote;
    RemoteIdentity::setFolderOverride(remote.path());
    for (std::size_t step = 0; step < Render::RemoteDemo::steps; ++step) Render::RemoteDemo::writeStep(step);
    int posted = 0;
    Watchdog::Seams seams;
    seams.post = [&](const std::string&, const std::optional<std::string>&, const PushNotifier::Filter&,
                     const PushNotifier::Builder&, PushNotifier::Posted) { ++posted; };
    const auto watchers = Watchdog(seams).watchers();
    ASSERT_TRUE(watchers);
    EXPECT_EQ(watchers->first, std::vector<std::string>{"iPhone"});
    ASSERT_TRUE(watchers->second);
    EXPECT_NEAR(Clock::secondsBetween(*watchers->second, Clock::now()), 40, 10);
    EXPECT_TRUE(Watchdog(seams).currentRecord().armed);
    EXPECT_EQ(posted, 0);
    RemoteIdentity::setFolderOverride(std::nullopt);
}

}  // namespace
}  // namespace remotePagesTest
