// Runs on a session bus of the test's own (its own ctest entry under dbus-run-session):
// a notification server of the test's records what the application posts.

#include "NotificationServer.hpp"
#include "StandardErrorCapture.hpp"
#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"

#include "Platform/Clock.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace noticesOnSessionBusTest {
namespace {

using notificationServer::NotificationServer;
using notificationServer::Posted;

// Builds the full record expected for a plain post. Posted compares all its fields, so each
// comparison also checks the application name, that no earlier notice is replaced (0), and that
// the timeout is left to the server (-1).
Posted notice(const QString& title, const QString& body) { return {QStringLiteral("Tavrin Kelvane"), 0, title, body, -1}; }

// Runs the loop until every call handed to the server so far has been answered: the
// calls go one at a time, and a listing asked now comes after them.
bool answeredSoFar(UserNotifications& notices) {
    // The flag is shared with the callback, so an answer that comes after the wait has given up
    // still writes to live memory rather than to a finished stack frame.
    auto answered = std::make_shared<bool>(false);
    notices.deliveredNotificationIDs(QString(), [answered](const QStringList&) { *answered = true; });
    return pumpUntil([answered] { return *answered; });
}

TEST(NoticesOnSessionBus, EachAlertPostsItsOwnTitleAndBody) {
    // This server announces no "body-markup", so the bodies below are expected unescaped.
    NotificationServer server({QStringLiteral("body")});
    ASSERT_TRUE(server.registered());
    Monitor monitor(quietMonitor());

    using Fired = AlertWatch::Fired;
    // Each alert is paired with the notice it must become. Most details land inside a sentence,
    // the device battery detail is the whole body, and "critical" does not appear in the memory
    // text. For a drive the level picks the wording: watch gives the milder notice, while fail and
    // no level at all share the stronger one.
    const std::vector<std::pair<Fired, Posted>> cases = {
        {Fired{AlertRule::cpuBusy, "97 %", {}},
         notice("Процессор загружен больше 90 % две минуты", "Уже две минуты: 97 %. Кто грузит — в разделе «Обзор».")},
        {Fired{AlertRule::memoryPressure, "critical", {}},
         notice("Не хватает памяти", "Давление памяти высокое уже полминуты: Mac выгружает память на диск.")},
        {Fired{AlertRule::hot, "96 °C", {}}, notice("Процессор горячее 95 °C", "Самый горячий датчик процессора: 96 °C.")},
        {Fired{AlertRule::batteryLow, "12 %", {}}, notice("Аккумулятор Mac ниже 20 %", "Осталось 12 %. Подключите питание.")},
        {Fired{AlertRule::deviceBattery, "Mouse: 9 %, Keys: 15 %", {}},
         notice("Садится AirPods, мышь или клавиатура", "Mouse: 9 %, Keys: 15 %")},
        {Fired{AlertRule::offline, "1.1.1.1, 8.8.8.8", {}},
         notice("Пропал интернет", "Нет ответа три раза подряд: 1.1.1.1, 8.8.8.8.")},
        {Fired{AlertRule::drive, "nvme0n1", DiskLevel::watch},
         notice("Диск стоит проверить", "nvme0n1: диск работает, но есть признаки износа или плохие секторы. "
                                        "Проверьте, что резервная копия свежая.")},
        {Fired{AlertRule::drive, "sda", DiskLevel::fail},
         notice("Диск сообщает о проблеме", "sda: диск сам сообщает о плохих секторах, ошибках или конце запаса. "
                                            "Сделайте резервную копию на другой диск.")},
        {Fired{AlertRule::drive, "sdb", std::nullopt},
         notice("Диск сообщает о проблеме", "sdb: диск сам сообщает о плохих секторах, ошибках или конце запаса. "
                                            "Сделайте резервную копию на другой диск.")},
        // A detail goes in as it is, even when it looks like a placeholder.
        {Fired{AlertRule::hot, "%@ %1", {}}, notice("Процессор горячее 95 °C", "Самый горячий датчик процессора: %@ %1.")},
    };
    for (const auto& [fired, expected] : cases) monitor.postAlert(fired);
    // The records arrive while the loop runs, so the count must be reached before the server's
    // list is indexed. Comparing by index also requires the notices to arrive in the order they
    // were posted.
    ASSERT_TRUE(pumpUntil([&] { return server.posted.size() == cases.size(); }));
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(server.posted[i], cases[i].second) << i;
    monitor.willTerminate();
}

TEST(NoticesOnSessionBus, ABodyIsEscapedOnlyForAServerThatReadsMarkup) {
    // Server and client are made anew in each pass. The server's destructor gives the bus name up,
    // so the next pass can register it again with other capabilities.
    for (bool markup : {false, true}) {
        NotificationServer server(markup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                         : QStringList{QStringLiteral("body")});
        ASSERT_TRUE(server.registered());
        UserNotifications notices;
        notices.post(QStringLiteral("<b>A & B</b>"), QStringLiteral("Mouse <M&M>: 9 %"));
        notices.post(QString(), QStringLiteral("plain"));
        ASSERT_TRUE(pumpUntil([&] { return server.posted.size() == 2; }));
        // Only the body depends on the capability: "<M&M>" becomes "&lt;M&amp;M&gt;" for a markup
        // server. The title keeps its tags and ampersand in both passes.
        EXPECT_EQ(server.posted[0], notice(QStringLiteral("<b>A & B</b>"),
                                           markup ? QStringLiteral("Mouse &lt;M&amp;M&gt;: 9 %")
                                                  : QStringLiteral("Mouse <M&M>: 9 %")));
        // An empty title is replaced by a fixed one.
        EXPECT_EQ(server.posted[1].title, QStringLiteral("Терминал"));
    }
}

TEST(NoticesOnSessionBus, APublishedSampleThatFiresARulePostsItsNotice) {
    NotificationServer server({QStringLiteral("body")});
    ASSERT_TRUE(server.registered());
    Monitor::Options o = quietMonitor();
    // Each sample reports a battery at 12 %, below the 20 % named in the expected notice. The
    // sensors and then the battery must be given a value before the percentage can be set through
    // them.
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        s.sensors = SensorReport();
        s.sensors->battery = SensorReport::Battery{};
        s.sensors->battery->percent = 12;
        return s;
    };
    Monitor monitor(std::move(o));
    // Nothing here calls tick() first: the monitor takes its first sample by itself once the loop
    // runs.
    ASSERT_TRUE(pumpUntil([&] { return !server.posted.empty(); }));
    monitor.tick();  // the rule fired once: a second pass posts nothing more
    ASSERT_TRUE(pumpUntil([&] { return !monitor.sampling(); }));
    // The end of sampling does not show that a post has reached the server. Waiting for a later
    // call to be answered does, so an unwanted second notice would already be in the list compared
    // next.
    ASSERT_TRUE(answeredSoFar(monitor.notices()));
    EXPECT_EQ(server.posted, std::vector<Posted>{notice("Аккумулятор Mac ниже 20 %", "Осталось 12 %. Подключите питание.")});
    monitor.willTerminate();
}

TEST(NoticesOnSessionBus, WithoutAServerANoticeOnlyBeepsAndSaysSoOncePerRun) {
    // The case needs the notification name to be free, so servers of earlier tests must have
    // released it and no real one may run on this bus.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    UserNotifications notices;
    // Capturing starts before the first post, so no part of the message can be missed.
    StandardErrorCapture captured;
    notices.post(QStringLiteral("one"), QStringLiteral("first"));
    notices.post(QStringLiteral("two"), QStringLiteral("second"));
    ASSERT_TRUE(pumpUntil([&] { return captured.text().find("tavrin-kelvane: notices cannot be shown (") != std::string::npos; }))
        << captured.text();
    // The second notice finds no server either and says nothing more.
    pumpUntil([] { return false; }, 1);
    const std::string said = captured.text();
    // Newlines are counted over all the captured text, so a repeated message fails the test, and
    // so would any other line written meanwhile.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace noticesOnSessionBusTest
