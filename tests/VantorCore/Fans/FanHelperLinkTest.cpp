// The helper's life as the controller sees it: the service's state, the version check by
// ping with its one retry and one automatic restart, the program check at start-up, the
// owner's install, and the periodic refresh that notices an approval.

#include "FanRig.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fanHelperLinkTest {
namespace {

using namespace fanRig;
using Kind = FanController::HelperState::Kind;
using Status = FanHelperService::Status;

TEST(FanHelperLink, ACurrentHelperIsVerifiedByItsStatus) {
    Rig rig;
    FanController& fans = rig.start();
    EXPECT_EQ(fans.helper().kind, Kind::ready);
    EXPECT_TRUE(fans.verified());
    EXPECT_EQ(rig.helper->statusRequests, 1);
    rig.loop.advance(10);  // the time limit passes without a second look
    EXPECT_EQ(rig.helper->statusRequests, 1);
    EXPECT_EQ(rig.service->restarts + rig.service->installs, 0);
}

TEST(FanHelperLink, AnOldHelperIsAskedAgainThenRestartedOnceThenGivenUp) {
    Rig rig;
    rig.helper->status = R"({"version":"1.7"})";
    FanController& fans = rig.start();
    EXPECT_FALSE(fans.verified());
    EXPECT_EQ(rig.helper->connections, 1);
    rig.loop.advance(1.9);
    EXPECT_EQ(rig.helper->statusRequests, 1);
    rig.loop.advance(0.2);  // 2 s later, on a fresh connection; its failure restarts the
    // helper through the service manager, never by asking the owner, and pings again.
    EXPECT_EQ(rig.helper->connections, 3);
    EXPECT_EQ(rig.service->restarts, 1);
    EXPECT_EQ(rig.service->installs, 0);
    EXPECT_EQ(rig.helper->statusRequests, 3);
    rig.loop.advance(2.1);
    EXPECT_EQ(rig.helper->statusRequests, 4);
    EXPECT_EQ(fans.helper(), (FanController::HelperState{Kind::unavailable, "старая версия помощника"}));
    rig.loop.advance(60);
    EXPECT_EQ(rig.service->restarts, 1);
}

TEST(FanHelperLink, AHelperThatNeverAnswersEndsUnavailableWithNoReason) {
    Rig rig;
    rig.helper->status.reset();
    FanController& fans = rig.start();
    rig.loop.advance(4.9);
    EXPECT_EQ(rig.helper->statusRequests, 1);
    rig.loop.advance(0.2 + 2);  // timed out at 5 s, asked again 2 s later
    EXPECT_EQ(rig.helper->statusRequests, 2);
    EXPECT_EQ(rig.service->restarts, 0);
    rig.loop.advance(5);
    EXPECT_EQ(rig.service->restarts, 1);
    rig.loop.advance(11.5);
    EXPECT_EQ(fans.helper().kind, Kind::ready);
    rig.loop.advance(0.5);  // 5 s, 2 s and 5 s after the restart
    EXPECT_EQ(fans.helper(), (FanController::HelperState{Kind::unavailable, ""}));
    // A late answer of the right version still counts.
    rig.helper->releaseHeld();
    rig.loop.drain();
    EXPECT_TRUE(fans.verified());
}

TEST(FanHelperLink, AnUnreachableHelperKeepsTheConnectionErrorAsItsReason) {
    Rig rig;
    rig.helper->reachable = false;
    FanController& fans = rig.start();
    rig.loop.advance(2.1);
    rig.loop.advance(2.1);
    EXPECT_EQ(rig.service->restarts, 1);
    EXPECT_EQ(fans.helper(), (FanController::HelperState{Kind::unavailable, "the helper does not answer at its socket"}));
}

TEST(FanHelperLink, StartUpRestartsAHelperFromAnotherBuildAndGivesUpWhenItStaysOld) {
    const struct {
        Status status;
        bool current, rename, currentAfter;
        int restarts;
        Kind after;
        const char* reason;
    } cases[] = {
        {Status::enabled, false, false, true, 1, Kind::ready, ""},
        {Status::enabled, false, false, false, 1, Kind::unavailable, "старая версия помощника"},
        {Status::enabled, true, true, true, 1, Kind::ready, ""},
        {Status::notRegistered, false, false, true, 0, Kind::notInstalled, ""},
        {Status::notRegistered, true, true, true, 0, Kind::notInstalled, ""},
        {Status::requiresApproval, false, false, false, 1, Kind::unavailable, "старая версия помощника"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.service->state = c.status;
        rig.service->current = c.current;
        rig.service->currentAfterRestart = c.currentAfter;
        if (c.rename) rig.defaults()->set("renameFanHelper", true);
        FanController& fans = rig.start();
        EXPECT_EQ(rig.service->restarts, c.restarts) << static_cast<int>(c.status) << c.current << c.rename;
        EXPECT_EQ(fans.helper(), (FanController::HelperState{c.after, c.reason})) << static_cast<int>(c.status) << c.current;
        EXPECT_FALSE(rig.defaults()->flag("renameFanHelper"));
        EXPECT_EQ(rig.service->installs, 0);
    }
}

TEST(FanHelperLink, ARefusedRestartLeavesTheHelperUnavailableWithTheRefusal) {
    Rig rig;
    rig.service->current = false;
    rig.service->restartRefusal = "Access denied";
    FanController& fans = rig.start();
    EXPECT_EQ(fans.helper(), (FanController::HelperState{Kind::unavailable, "Access denied"}));
    EXPECT_EQ(rig.helper->statusRequests, 0);
}

TEST(FanHelperLink, TheOwnersInstallReportsAFailureAndTheRefreshNoticesTheApproval) {
    Rig rig;
    rig.service->state = Status::notRegistered;
    FanController& fans = rig.start();
    rig.service->installFailure = "Not authorized. Run: sudo helper --install";
    fans.registerHelper();
    rig.loop.drain();
    EXPECT_EQ(rig.service->installs, 1);
    EXPECT_EQ(fans.message(), "Not authorized. Run: sudo helper --install");
    EXPECT_EQ(fans.helper().kind, Kind::notInstalled);

    rig.service->state = Status::requiresApproval;
    fans.refreshHelperState(rig.loop.now);
    EXPECT_EQ(fans.helper().kind, Kind::needsApproval);
    rig.service->state = Status::enabled;
    const int reads = rig.service->statusReads;
    fans.refreshHelperState(rig.loop.now + std::chrono::seconds(4));  // too soon
    EXPECT_EQ(rig.service->statusReads, reads);
    fans.refreshHelperState(rig.loop.now + std::chrono::seconds(5));
    rig.loop.drain();
    EXPECT_EQ(fans.helper().kind, Kind::ready);
    EXPECT_FALSE(fans.message());
    EXPECT_TRUE(fans.verified());
    // A ready helper is left alone by the refresh.
    fans.refreshHelperState(rig.loop.now + std::chrono::seconds(60));
    EXPECT_EQ(rig.service->statusReads, reads + 1);
}

TEST(FanHelperLink, AReinstallWaitsForTheUnitUpToTenTimesAndCompletesOnce) {
    Rig rig;
    FanController& fans = rig.start();
    rig.service->afterInstall = Status::notRegistered;
    int completions = 0;
    fans.reinstall([&] { ++completions; });
    EXPECT_FALSE(fans.verified());
    rig.loop.advance(8.5);
    EXPECT_EQ(completions, 0);
    rig.loop.advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(rig.service->installs, 1);
    EXPECT_EQ(fans.helper().kind, Kind::notInstalled);
    rig.loop.advance(30);
    EXPECT_EQ(completions, 1);

    // A unit that shows up on the way ends the waiting and is pinged on a new connection.
    rig.service->afterInstall = Status::notRegistered;
    fans.reinstall([&] { ++completions; });
    rig.loop.advance(2.5);
    rig.service->state = Status::enabled;
    const int connections = rig.helper->connections;
    rig.loop.advance(1);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(fans.helper().kind, Kind::ready);
    EXPECT_EQ(rig.helper->connections, connections + 1);
    EXPECT_TRUE(fans.verified());
}

TEST(FanHelperLink, AnInstallByTheOwnerOutlivesTheStartUpRestartThatEndsAfterIt) {
    Rig rig;
    rig.service->state = Status::enabled;
    rig.service->current = false;
    rig.service->currentAfterRestart = false;  // the restart alone leaves the old program
    // Work sent to the background waits until the test runs it, in the order it chooses.
    std::vector<std::function<void()>> held;
    FanControllerEnvironment env = rig.environment();
    env.background = [&](std::function<void()> work) { held.push_back(std::move(work)); };
    auto fans = std::make_unique<FanController>(std::move(env));
    ASSERT_EQ(held.size(), 1u);  // the start-up restart
    int completions = 0;
    fans->reinstall([&] { ++completions; });
    ASSERT_EQ(held.size(), 2u);  // the owner's install
    rig.service->current = true;
    held[1]();  // the install ends first...
    rig.loop.drain();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(fans->helper().kind, Kind::ready);
    held[0]();  // ...and the restart's older answer after it changes nothing
    rig.loop.drain();
    EXPECT_EQ(rig.service->restarts, 1);
    EXPECT_EQ(fans->helper().kind, Kind::ready);
    EXPECT_TRUE(fans->verified());
}

TEST(FanHelperLink, ALostConnectionIsMadeAgainOnTheNextRequestAndTheOwnerIsTold) {
    Rig rig;
    FanController& fans = rig.start();
    int lost = 0;
    fans.onConnectionLost = [&] { ++lost; };
    rig.helper->invalidate();
    rig.loop.drain();
    EXPECT_EQ(lost, 1);
    fans.ping(false);
    EXPECT_EQ(rig.helper->connections, 2);
}

TEST(FanHelperLink, SupportIsAFanWithAPwmModeOrTheDebugFlagOrRendering) {
    TestFolder sys;
    const auto chip = sys.path() / "class/hwmon/hwmon0";
    std::filesystem::create_directories(chip);
    auto write = [](const std::filesystem::path& file, const char* text) { std::ofstream(file) << text; };
    write(chip / "name", "nct6775\n");
    write(chip / "fan1_input", "1200\n");
    EXPECT_FALSE(FanController::supportedOn(sys.path(), false, false));
    EXPECT_TRUE(FanController::supportedOn(sys.path(), true, false));
    EXPECT_TRUE(FanController::supportedOn(sys.path(), false, true));
    write(chip / "pwm1_enable", "2\n");
    EXPECT_TRUE(FanController::supportedOn(sys.path(), false, false));
}

}  // namespace
}  // namespace fanHelperLinkTest
