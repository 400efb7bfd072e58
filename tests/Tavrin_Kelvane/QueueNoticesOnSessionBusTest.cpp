// The AI queue's notices on a session bus of the test's own (its own ctest entry under
// dbus-run-session), with a recording notification server, and pushes to three paired
// devices (English, Russian, Hebrew) and one that wants no queue pushes, recorded.

#include "EventLoop.hpp"
#include "NotificationServer.hpp"
#include "StandardErrorCapture.hpp"

#include "QuietMonitor.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Notices/QueueNoticeHooks.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

namespace queueNoticesOnSessionBusTest {
namespace {

// A registration that names only a language and the two switches these pushes read.
inline RemotePushRegistration device(std::string language, std::optional<bool> queue,
                                     std::optional<bool> quillo = std::nullopt) {
    RemotePushRegistration r;
    r.language = std::move(language);
    r.queue = queue;
    r.quillo = quillo;
    return r;
}


using notificationServer::NotificationServer;
using notificationServer::Posted;

const std::string rlm = "\u200F";

struct Pushed {
    std::string language;
    PushMessage message;
};

// The application's side: its notices and the queue's notices over them. Made again,
// it is the application after a restart (the table in the caches folder stays).
struct App {
    std::vector<Pushed>* pushed;
    Date now;
    int listed = 0;  // listings answered
    std::unique_ptr<UserNotifications> notices = std::make_unique<UserNotifications>();
    std::unique_ptr<QueueNotices> queue;

    App(std::vector<Pushed>& record, Date at) : pushed(&record), now(at) {
        PushNotifier pushes({[] { return true; },
                             [] {
                                 return std::vector<RemotePushRegistration>{
                                     device("en", std::nullopt), device("ru", true), device("he", std::nullopt), device("ru", false)};
                             },
                             [this](const RemotePushRegistration& device, const PushMessage& message,
                                    const std::optional<std::string>&) {
                                 pushed->push_back({device.language, message});
                             }});
        QueueNotices::Hooks hooks =
            queueNoticeHooks(*notices, std::move(pushes), [this] { return now; }, [] { return std::string("Studio"); });
        auto list = hooks.list;
        hooks.list = [this, list](const std::string& prefix, auto then) {
            list(prefix, [this, then](const std::vector<std::string>& shown) {
                then(shown);
                ++listed;
            });
        };
        queue = std::make_unique<QueueNotices>(std::move(hooks));
    }

    // Until every call handed to the server so far has been answered.
    void flush() {
        bool answered = false;
        notices->deliveredNotificationIDs(QString(), [&](const QStringList&) { answered = true; });
        ASSERT_TRUE(pumpUntil([&] { return answered; }));
    }

    void publish(const std::vector<QueueTicket>& tickets, const std::optional<SimHealth>& health = std::nullopt) {
        queue->postQueueNotices(tickets, health);
        flush();
    }

    // The first publication of a run asks what is still shown; the next ones act.
    void start(const std::vector<QueueTicket>& tickets, const std::optional<SimHealth>& health = std::nullopt) {
        queue->postQueueNotices(tickets, health);
        ASSERT_TRUE(pumpUntil([&] { return listed == 1; }));
        flush();
    }
};

QueueTicket ticket(const std::string& id, QueueTicket::State state, std::optional<std::int64_t> silentSeconds = {},
                   bool simulator = false) {
    QueueTicket t;
    t.id = id;
    t.label = "build " + id;
    t.folder = "/home/me/Projects/App";
    t.state = state;
    t.silentSeconds = silentSeconds;
    if (simulator) t.needs = std::vector<std::string>{"simulator"};
    return t;
}

QueueTicket silentJob(const std::string& id, std::int64_t seconds = 725) {
    return ticket(id, QueueTicket::State::running, seconds);
}
QueueTicket waiting(const std::string& id, bool simulator = false) {
    return ticket(id, QueueTicket::State::waiting, std::nullopt, simulator);
}

Posted silentNotice(const std::string& id, int minutes, int behind, uint replaces = 0) {
    return {QStringLiteral("Tavrin Kelvane"), replaces, QStringLiteral("Задача ИИ молчит"),
            QString::fromStdString("App · build " + id + ": молчит " + std::to_string(minutes) +
                                   " мин, в очереди за ней: " + std::to_string(behind) +
                                   ". Остановить её можно в очереди ИИ."),
            -1};
}

std::vector<std::string> languages(const std::vector<Pushed>& pushed) {
    std::vector<std::string> out;
    for (const Pushed& p : pushed) out.push_back(p.language);
    return out;
}

class QueueNoticesOnSessionBus : public ::testing::Test {
protected:
    std::unique_ptr<NotificationServer> server =
        std::make_unique<NotificationServer>(QStringList{QStringLiteral("body")});
    std::vector<Pushed> pushed;
    Date now = Clock::now();

    void SetUp() override { ASSERT_TRUE(server->registered()); }
};

TEST_F(QueueNoticesOnSessionBus, ASilentJobIsToldOnlyWhileJobsWaitBehindIt) {
    App app(pushed, now);
    app.start({silentJob("A")});
    app.publish({silentJob("A")});
    EXPECT_TRUE(server->posted.empty());
    EXPECT_TRUE(pushed.empty());

    app.publish({silentJob("A"), waiting("W")});
    EXPECT_EQ(server->posted, std::vector<Posted>{silentNotice("A", 12, 1)});
    // The Russian device that wants no queue pushes gets none.
    EXPECT_EQ(languages(pushed), (std::vector<std::string>{"en", "ru", "he"}));
    EXPECT_EQ(pushed[0].message, (PushMessage{"queue", "AI job is silent on Studio",
                                              "App · build A: silent 12 min, 1 waiting behind it.", {}, {}}));
    EXPECT_EQ(pushed[1].message.body, "App · build A: молчит 12 мин, в очереди за ней: 1.");
    EXPECT_EQ(pushed[2].message.title, "משימת AI שותקת ב-Studio");
    EXPECT_EQ(pushed[2].message.body, rlm + "App · build A: שותקת 12 דק׳, ממתינות אחריה: 1.");

    app.publish({silentJob("A"), waiting("W")});  // still true: nothing more
    EXPECT_EQ(server->posted.size(), 1u);
    EXPECT_EQ(pushed.size(), 3u);

    app.publish({silentJob("A")});
    EXPECT_EQ(server->closeRequests, std::vector<uint>{1});
    EXPECT_TRUE(server->shown.empty());

    // Silent again later with a job waiting: a new notice and a new push.
    app.publish({silentJob("A", 60), waiting("W2")});
    EXPECT_EQ(server->posted.back(), silentNotice("A", 1, 1));
    EXPECT_EQ(pushed.size(), 6u);
}

TEST_F(QueueNoticesOnSessionBus, TwoSilentJobsWithOneWaitingGetTwoNotices) {
    App app(pushed, now);
    app.start({});
    app.publish({silentJob("A", 600), waiting("W"), silentJob("B", 1199)});
    EXPECT_EQ(server->posted, (std::vector<Posted>{silentNotice("A", 10, 1), silentNotice("B", 19, 1)}));
    EXPECT_EQ(pushed.size(), 6u);

    // B becomes active again: only its notice goes.
    app.publish({silentJob("A", 603), waiting("W"), ticket("B", QueueTicket::State::running)});
    EXPECT_EQ(server->closeRequests, std::vector<uint>{2});
    EXPECT_EQ(server->shown, std::set<uint>{1});
}

TEST_F(QueueNoticesOnSessionBus, AfterARestartANoticeStillValidIsAdoptedAndAStaleOneWithdrawn) {
    {
        App before(pushed, now);
        before.start({});
        before.publish({silentJob("A"), silentJob("B"), waiting("W")});
        ASSERT_EQ(server->posted.size(), 2u);
    }
    pushed.clear();

    App after(pushed, now);
    // A is still silent with a job waiting; B is not silent any more.
    const std::vector<QueueTicket> queue = {silentJob("A", 900), ticket("B", QueueTicket::State::running),
                                            waiting("W")};
    after.start(queue);
    after.publish(queue);
    EXPECT_EQ(server->posted.size(), 2u);  // no second notice
    EXPECT_TRUE(pushed.empty());          // and no second push
    EXPECT_EQ(server->closeRequests, std::vector<uint>{2});

    // The adopted notice is the run's own: it goes when its job is no longer silent.
    after.publish({ticket("A", QueueTicket::State::running), waiting("W")});
    EXPECT_EQ(server->closeRequests, (std::vector<uint>{2, 1}));
    EXPECT_TRUE(server->shown.empty());
}

TEST_F(QueueNoticesOnSessionBus, ANoticeTheServerClosedIsNotAdopted) {
    {
        App before(pushed, now);
        before.start({});
        before.publish({silentJob("A"), waiting("W")});
        server->expire(1);  // the owner dismissed it
        ASSERT_TRUE(pumpUntil([] { return !NoticeTable::load(NoticeTable::defaultFile()).idOf("queue-silent-A"); }));
    }
    App after(pushed, now);
    after.start({silentJob("A"), waiting("W")});
    after.publish({silentJob("A"), waiting("W")});
    EXPECT_EQ(server->posted, (std::vector<Posted>{silentNotice("A", 12, 1), silentNotice("A", 12, 1)}));
}

TEST_F(QueueNoticesOnSessionBus, UnderANewServerTheTableIsDroppedAndTheNoticePostedAgain) {
    {
        App before(pushed, now);
        before.start({});
        before.publish({silentJob("A"), waiting("W")});
        ASSERT_EQ(server->posted.size(), 1u);
    }
    // The desktop's server restarts.
    server.reset();
    server = std::make_unique<NotificationServer>(QStringList{QStringLiteral("body")},
                                                  QStringLiteral("second-notification-server"));
    ASSERT_TRUE(server->registered());
    pushed.clear();

    App after(pushed, now);
    after.start({silentJob("A"), waiting("W")});
    after.publish({silentJob("A"), waiting("W")});
    // The old id meant the old server's notice: the new one is posted fresh.
    EXPECT_EQ(server->posted, std::vector<Posted>{silentNotice("A", 12, 1)});
    EXPECT_TRUE(server->closeRequests.empty());
    EXPECT_EQ(pushed.size(), 3u);
}

TEST_F(QueueNoticesOnSessionBus, TheSimulatorStallIsToldOncePerOutage) {
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    down.checked = now;
    App app(pushed, now);
    app.start({waiting("W")}, down);
    EXPECT_TRUE(server->posted.empty());

    app.publish({waiting("W"), waiting("S1", true)}, down);
    const Posted stall{QStringLiteral("Tavrin Kelvane"), 0, QStringLiteral("Служба симуляторов не отвечает"),
                       QStringLiteral("Задачи с симулятором ждут: 1. Остальные задачи идут. Перезапустить службу "
                                      "можно в очереди ИИ."),
                       -1};
    EXPECT_EQ(server->posted, std::vector<Posted>{stall});
    ASSERT_EQ(languages(pushed), (std::vector<std::string>{"en", "ru", "he"}));
    EXPECT_EQ(pushed[0].message.body,
              "Simulator jobs waiting: 1. Other jobs go on. Restart the service in the AI queue on the Mac.");
    EXPECT_EQ(pushed[2].message.title, "הסימולטורים לא מגיבים ב-Studio");
    EXPECT_EQ(pushed[2].message.body.rfind(rlm, 0), std::string::npos);

    app.publish({waiting("W"), waiting("S1", true), waiting("S2", true)}, down);
    app.publish({waiting("W")}, down);
    app.publish({waiting("S3", true)}, down);
    EXPECT_EQ(server->posted.size(), 1u);
    EXPECT_EQ(pushed.size(), 3u);

    // A verdict 600 s old is no longer believed: the notice goes.
    app.now = now + std::chrono::seconds(600);
    app.publish({waiting("S3", true)}, down);
    EXPECT_EQ(server->closeRequests, std::vector<uint>{1});
}

TEST_F(QueueNoticesOnSessionBus, OneBannerPerIdentifier) {
    UserNotifications notices;
    notices.post(QStringLiteral("first"), QStringLiteral("one"), QStringLiteral("queue-silent-A"));
    notices.post(QStringLiteral("second"), QStringLiteral("two"), QStringLiteral("queue-silent-A"));
    notices.post(QString(), QStringLiteral("three"));
    QStringList listed;
    bool answered = false;
    notices.deliveredNotificationIDs(QStringLiteral("queue-"), [&](const QStringList& shown) {
        listed = shown;
        answered = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    ASSERT_EQ(server->posted.size(), 3u);
    EXPECT_EQ(server->posted[1].replaces, 1u);
    EXPECT_EQ(server->posted[1].title, QStringLiteral("second"));
    EXPECT_EQ(server->posted[2].title, QStringLiteral("Терминал"));
    EXPECT_EQ(server->shown, (std::set<uint>{1, 2}));
    EXPECT_EQ(listed, QStringList{QStringLiteral("queue-silent-A")});

    // Closed by the server: no longer listed, and posting again makes a new banner.
    server->expire(1);
    ASSERT_TRUE(pumpUntil([] { return !NoticeTable::load(NoticeTable::defaultFile()).idOf("queue-silent-A"); }));
    answered = false;
    notices.deliveredNotificationIDs(QStringLiteral("queue-"), [&](const QStringList& shown) {
        listed = shown;
        answered = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_TRUE(listed.isEmpty());
    notices.post(QStringLiteral("third"), QStringLiteral("four"), QStringLiteral("queue-silent-A"));
    ASSERT_TRUE(pumpUntil([&] { return server->posted.size() == 4; }));
    EXPECT_EQ(server->posted[3].replaces, 0u);
}

// The shared monitor tells what it publishes: a silent job of queue.json (held by this
// test's own process) with a job waiting behind it.
TEST_F(QueueNoticesOnSessionBus, TheSharedMonitorTellsTheQueueItPublishes) {
    std::vector<QueueTicket> tickets = {silentJob("A"), waiting("W")};
    for (QueueTicket& t : tickets) {
        t.holder = ::getpid();
        t.seen = now;
        t.created = now;
    }
    ASSERT_TRUE(VantorStore::ensureDirectory(VantorStore::directory()));
    ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(VantorStore::directory()),
                                       *Json::toJson(tickets, Json::Form::queue)));
    Monitor monitor(quietMonitor());
    // The first publication lists what is shown; a later one posts.
    ASSERT_TRUE(pumpUntil([&] { return !server->posted.empty(); }));
    EXPECT_EQ(server->posted, std::vector<Posted>{silentNotice("A", 12, 1)});
    monitor.willTerminate();
}

// Without a server nothing can be listed: the first publication's listing is not waited
// for, and the notices only beep.
TEST(QueueNoticesWithoutServerOnSessionBus, TheListingIsNotWaitedFor) {
    std::vector<Pushed> pushed;
    App app(pushed, Clock::now());
    StandardErrorCapture said;
    app.queue->postQueueNotices({silentJob("A"), waiting("W")}, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !app.notices->listingMayAnswer(); }));
    app.queue->postQueueNotices({silentJob("A"), waiting("W")}, std::nullopt);
    EXPECT_TRUE(pumpUntil([&] { return said.text().find("notices cannot be shown") != std::string::npos; })) << said.text();
    EXPECT_EQ(pushed.size(), 3u);
    EXPECT_EQ(app.listed, 0);
}

}  // namespace
}  // namespace queueNoticesOnSessionBusTest
