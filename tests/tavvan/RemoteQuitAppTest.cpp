// Quitting an app on a paired device's request: a polite request, one ignored, a forced
// quit, and bundle paths that stand for far more than an app.

#include "ChildProcess.hpp"
#include "Platform/Paths.hpp"
#include "TestApps.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace remoteQuitAppTest {
namespace {

RemoteQuit requestFor(const TestApp& app, bool force) {
    return RemoteQuit{app.name(), app.root(), std::nullopt, static_cast<std::int32_t>(app.pid()), force};
}

std::vector<VantorStore::Action> lines() { return VantorStore::recentActions(20); }

TEST(RemoteQuitApp, AnAppThatQuitsIsAskedOnceAndLogged) {
    TestApp writer("Writer");
    const RemoteResult r = RemoteServices::quitApp(requestFor(writer, false));
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Writer: asked to quit");
    EXPECT_EQ(r.messageRu, "Writer: попросили закрыться");
    EXPECT_FALSE(r.ignored);
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
    const auto log = lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "quit_app");
    EXPECT_EQ(log[0].actor, "owner");
    EXPECT_EQ(log[0].pid, writer.pid());
    EXPECT_EQ(log[0].detail, "iPhone");
}

TEST(RemoteQuitApp, AnAppIgnoringTheRequestIsReportedForAForcedQuit) {
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    const RemoteResult r = RemoteServices::quitApp(requestFor(stubborn, false));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.ignored, true);
    EXPECT_EQ(r.message, "Stubborn did not quit: it is probably waiting for an answer in one of its windows. Use Force Quit.");
    EXPECT_TRUE(stubborn.running());
    const auto log = lines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, "quit_ignored");
    EXPECT_EQ(log[0].actor, "vantor");
    EXPECT_EQ(log[1].kind, "quit_app");

    const RemoteResult forced = RemoteServices::quitApp(requestFor(stubborn, true));
    EXPECT_TRUE(forced.ok) << forced.message;
    EXPECT_EQ(forced.message, "Stubborn: force quit");
    EXPECT_EQ(forced.messageHe, "Stubborn: נסגר בכוח");
    EXPECT_EQ(stubborn.reap(), 128 + SIGKILL);
    EXPECT_EQ(lines().at(0).detail, "force · iPhone");
}

TEST(RemoteQuitApp, BundlePathsWiderThanAnAppAreRefusedWithoutASignal) {
    TestApp writer("Writer");
    for (const std::string& wide : {std::string("/"), std::string("/usr"), std::string("/tmp"), Paths::home().string(),
                                    std::string("relative/app")}) {
        for (bool force : {false, true}) {
            const RemoteResult r = RemoteServices::quitApp(RemoteQuit{"Everything", wide, std::nullopt, 0, force});
            EXPECT_FALSE(r.ok) << wide;
            EXPECT_EQ(r.message, "Everything is not an app Tavrin Kelvane may quit") << wide;
        }
    }
    EXPECT_TRUE(writer.running());
    EXPECT_TRUE(lines().empty());
}

TEST(RemoteQuitApp, AnAppThatIsNotRunningIsRefused) {
    const RemoteResult r =
        RemoteServices::quitApp(RemoteQuit{"Ghost", "/opt/ghost-app-not-here", std::nullopt, 0, true});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace remoteQuitAppTest
