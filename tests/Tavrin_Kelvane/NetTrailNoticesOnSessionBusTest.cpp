// Runs on a session bus of the test's own (its own ctest entry under dbus-run-session): the
// network trail's alert reaches the notification server in the application's language,
// and none goes out with Mac notices off.

#include "EventLoop.hpp"
#include "NotificationServer.hpp"
#include "QuietMonitor.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetTrail/NetTrailText.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>

namespace netTrailNoticesOnSessionBusTest {
namespace {

namespace fs = std::filesystem;
using notificationServer::NotificationServer;

// Follows an alert from the collector's output through the keeper and the monitor's notices to a
// notification server on the bus, once with notices on and once with them off.
TEST(NetTrailNoticesOnSessionBus, AnAlertLineBecomesANoticeOnlyWithMacNoticesOn) {
    const NetTrailAlert alert{Clock::fromSecondsSince1970(1'760'000'000), "claude-4100-1", "claude", "Hetzner Online",
                              24940, std::string("api.example.net")};
    NetTrailMessage message;
    message.type = NetTrailMessage::Kind::alert;
    message.alert = alert;
    TestFolder folder;
    const fs::path lines = folder / "lines";
    std::ofstream(lines) << message.line() << "\n";
    const fs::path program = folder / "tavvan";
    // Prints the alert once and then stays alive; an exit would lead to a restart and a second
    // alert.
    std::ofstream(program) << "#!/bin/sh\ncat '" << lines.string() << "'\nexec cat >/dev/null\n";
    fs::permissions(program, fs::perms::owner_all);

    for (bool notifyMac : {true, false}) {
        SCOPED_TRACE(notifyMac);
        NotificationServer server({QStringLiteral("body")});
        ASSERT_TRUE(server.registered());
        // Saved before the monitor is built, because nothing below calls setEnabled(): the keeper
        // starts the collector from the stored settings.
        NetTrailSettings settings;
        settings.enabled = true;
        settings.notifyMac = notifyMac;
        settings.save();
        // Captured by reference in the push callback, so it is declared before the monitor and
        // outlives it.
        int alerts = 0;
        Monitor::Options options = quietMonitor();
        // The factory receives the monitor that will own the keeper, so the keeper's notices go
        // out through that monitor's own notices().
        options.netTrail = [&](Monitor& monitor) {
            NetTrailKeeper::Options trail;
            trail.collector = [program]() -> std::optional<fs::path> { return program; };
            trail.notify = [&monitor](const QString& title, const QString& body, const QString& identifier) {
                monitor.notices().post(title, body, identifier);
            };
            trail.push = [&alerts](const NetTrailAlert&) { ++alerts; };
            return std::make_unique<NetTrailKeeper>(trail);
        };
        Monitor monitor(options);
        // The push comes with either setting, so it tells both passes that the alert has been
        // handled.
        ASSERT_TRUE(pumpUntil([&] { return alerts == 1; }));
        // No language is set in the keeper's options, so the expected text is built in the
        // application's current one.
        const auto [title, body] = NetTrailText::alert(alert, std::string(Language::rawValue(Language::current())));
        if (notifyMac) {
            ASSERT_TRUE(pumpUntil([&] { return !server.posted.empty(); }));
            EXPECT_EQ(server.posted.front().title.toStdString(), title);
            EXPECT_EQ(server.posted.front().body.toStdString(), body);
        } else {
            // Every call handed to the server so far has been answered: none was a notice.
            auto answered = std::make_shared<bool>(false);
            // The flag is shared with the callback, so an answer that comes after a failed wait
            // still has somewhere to write.
            monitor.notices().deliveredNotificationIDs(QString(), [answered](const QStringList&) { *answered = true; });
            ASSERT_TRUE(pumpUntil([answered] { return *answered; }));
            EXPECT_TRUE(server.posted.empty());
        }
        monitor.willTerminate();
    }
}

}  // namespace
}  // namespace netTrailNoticesOnSessionBusTest
