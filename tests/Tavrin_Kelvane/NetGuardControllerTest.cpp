/*
 * Feeds statuses, events and owner commands straight into a NetGuardController and checks what
 * leaves it: published changes, notices, pushes, log actions and remembered warning keys. The
 * environment reports no links, so the links under test come from the tests themselves.
 * ControllerFixture turns the controller's outlets into lists and counters; a test that changes
 * its options must do so before make(), which builds the controller from them. The NetGuardTexts
 * tests need no controller, as those functions work from the status or event and the values passed
 * in.
 */
#include "EventLoop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netGuardControllerTest {
namespace {

// The id is given twice, so a test names a link by one id and one display name.
NetGuardService service(const std::string& id, const std::string& name) { return {id, name, id, true, false}; }

// A metered link with its month's usage, which is what the monthly warning looks at. The month
// text also becomes part of the remembered warning key; episodeBytes keeps its default unless a
// test sets it.
NetGuardLinkStatus paidLink(const std::string& id, const std::string& name, const std::string& month,
                            std::uint64_t bytes) {
    NetGuardLinkStatus link;
    link.service = service(id, name);
    link.enabled = true;
    link.metered = true;
    NetGuardUsage usage;
    usage.month = month;
    usage.monthBytes = bytes;
    link.usage = usage;
    return link;
}

struct Notice {
    QString title, body, identifier;
};

// A controller over a network with no links, its notices, pushes, log and published
// changes recorded; its runner's files and the remembered warnings in the test's folder.
class ControllerFixture {
public:
    // The recorders capture this, so the fixture has to stay where it is for as long as its
    // controller lives.
    ControllerFixture() {
        // No services, no primary link and no counters: the runner finds nothing of its own to
        // report. Its now stands still at 1000.0 while date follows the real clock.
        options.environment = [] {
            NetGuardEnvironment env;
            env.services = [] { return std::vector<NetGuardService>{}; };
            env.check = [](const std::string&, bool) { return NetGuardResult::ok; };
            env.primary = [] { return std::optional<std::string>(); };
            env.counters = [] { return std::map<std::string, std::uint64_t>{}; };
            env.now = [] { return 1000.0; };
            env.date = [] { return Clock::now(); };
            return env;
        };
        // Both folders lie in the test's own folder, so one test's remembered warnings cannot
        // silence a warning in another.
        options.directory = folder / "data";
        options.defaultsFolder = folder / "config";
        options.notify = [this](const QString& title, const QString& body, const QString& identifier) {
            notices.push_back({title, body, identifier});
        };
        options.log = [this](const VantorStore::Action& action) { actions.push_back(action); };
        options.push = [this](const NetGuardHistoryEntry& entry) { pushed.push_back(entry); };
        // A fixed time gives pauses an exact expected end; the commands test puts in a clock it
        // can move.
        options.now = [] { return Clock::fromSecondsSince1970(1'780'000'000); };
    }
    // The signal is connected after construction, so a change published by the constructor itself
    // is not counted. A second call would replace the controller but keep the counts gathered so
    // far.
    NetGuardController& make() {
        controller = std::make_unique<NetGuardController>(options);
        QObject::connect(controller.get(), &NetGuardController::changed,
                         [this](NetGuardController::Published which) { ++published[which]; });
        return *controller;
    }
    // Goes through the defaults store, with the domain and folder the controller was given, so it
    // shows what was remembered and not what was merely announced.
    std::vector<std::string> warned() const {
        return UserDefaults::open(options.defaultsDomain, *options.defaultsFolder)->texts("netGuardWarned");
    }

    TestFolder folder;
    NetGuardController::Options options;
    std::vector<Notice> notices;
    std::vector<VantorStore::Action> actions;
    std::vector<NetGuardHistoryEntry> pushed;
    std::map<NetGuardController::Published, int> published;
    // Declared last and so destroyed first: the folder, the options and the recorders still exist
    // while the controller shuts down.
    std::unique_ptr<NetGuardController> controller;
};

TEST(NetGuardController, AStatusThatDiffersOnlyInItsDateIsNotPublishedAgainButIsCheckedForPaidUsage) {
    ControllerFixture f;
    NetGuardController& c = f.make();
    // The limit is in decimal megabytes: 500'000 bytes stay below 1 MB, 2'000'000 are over it.
    c.updateConfig([](NetGuardConfig& config) { config.monthlyWarningMB = 1; });
    NetGuardStatus status;
    status.enabled = true;
    status.links = {paidLink("b0", "ISP two", "2026-06", 500'000)};
    c.statusChanged(status);
    EXPECT_EQ(f.published[NetGuardController::Published::status], 1);
    status.date = Clock::fromSecondsSince1970(Clock::secondsSince1970(status.date) + 5);
    status.links[0].usage->monthBytes = 2'000'000;
    c.statusChanged(status);  // differs in usage: published
    status.date = Clock::fromSecondsSince1970(Clock::secondsSince1970(status.date) + 5);
    c.statusChanged(status);  // only the date: not published, warned once all the same
    // Three reports, two publications: the first status and the changed usage. The last two
    // reports are both over the limit, yet give a single notice.
    EXPECT_EQ(f.published[NetGuardController::Published::status], 2);
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].title, "Интернет-сторож");
    EXPECT_EQ(f.notices[0].body, "Платное подключение «ISP two»: за месяц 2 МБ");
    EXPECT_EQ(f.notices[0].identifier, "netguard-paid");
    // The key is link id, month and limit, parted by spaces; a change in one of them makes a new
    // key and allows a new warning.
    EXPECT_EQ(f.warned(), std::vector<std::string>{"b0 2026-06 1"});
}

TEST(NetGuardController, APaidLinkWarnsOncePerLinkMonthAndLimitAndTheRememberedKeysAreKeptToForty) {
    ControllerFixture f;
    NetGuardController& c = f.make();
    // The status does not set enabled, so the warnings checked here do not depend on the guard
    // being on.
    auto report = [&](std::vector<NetGuardLinkStatus> links) {
        NetGuardStatus status;
        status.links = std::move(links);
        c.statusChanged(status);
    };
    // No limit: never a warning.
    report({paidLink("b0", "ISP two", "2026-06", 900'000'000'000)});
    EXPECT_TRUE(f.notices.empty());

    // Reaching the limit is enough: with 5 MB, 4'999'999 bytes give no warning and 5'000'000 do.
    c.updateConfig([](NetGuardConfig& config) { config.monthlyWarningMB = 5; });
    struct Case {
        NetGuardLinkStatus link;
        std::int64_t limit;
        bool warns;
    };
    // 9'000'000 bytes are over the 8 MB limit of its row, so only the missing metered flag keeps
    // this link from a warning.
    NetGuardLinkStatus unpaid = paidLink("w0", "Home", "2026-06", 9'000'000);
    unpaid.metered = false;
    const std::vector<Case> cases = {
        {paidLink("b0", "ISP two", "2026-06", 4'999'999), 5, false},
        {paidLink("b0", "ISP two", "2026-06", 5'000'000), 5, true},
        {paidLink("b0", "ISP two", "2026-06", 9'000'000), 5, false},  // the same month and limit
        {paidLink("b0", "ISP two", "2026-07", 5'000'000), 5, true},   // a new month
        {paidLink("b0", "ISP two", "2026-07", 8'000'000), 8, true},   // a new limit
        {paidLink("b1", "ISP three", "2026-07", 8'000'000), 8, true}, // another link
        {unpaid, 8, false},
    };
    // The rows share one controller and must run in this order, since each relies on the keys left
    // by those before it. The third row is silent because the second has already stored "b0
    // 2026-06 5".
    for (const Case& k : cases) {
        // Counted before the limit changes, so a notice raised by updateConfig would show up in
        // the comparison as well.
        const std::size_t before = f.notices.size();
        c.updateConfig([&](NetGuardConfig& config) { config.monthlyWarningMB = k.limit; });
        report({k.link});
        EXPECT_EQ(f.notices.size(), before + (k.warns ? 1 : 0)) << k.link.service.id << " " << k.link.usage->month;
    }

    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("old" + std::to_string(i) + " 2026-01 8");
    // This replaces the keys stored by the rows above without telling the controller. The next
    // warning must still build on the new list, so the keys have to be read from the store at that
    // point.
    UserDefaults::open(f.options.defaultsDomain, *f.options.defaultsFolder)->set("netGuardWarned", DefaultsTexts{many});
    // The new key would be the forty-first: the oldest, "old0 2026-01 8", drops off the front and
    // the new one goes to the end.
    report({paidLink("b2", "ISP four", "2026-07", 8'000'000)});
    const std::vector<std::string> kept = f.warned();
    ASSERT_EQ(kept.size(), 40u);
    EXPECT_EQ(kept.front(), "old1 2026-01 8");
    EXPECT_EQ(kept.back(), "b2 2026-07 8");
}

TEST(NetGuardController, EventsAreLoggedNoticedAndPushedByKind) {
    ControllerFixture f;
    NetGuardController& c = f.make();
    // Fills in the names and bytes directly and leaves the event's other fields at their defaults,
    // so the texts can only draw on what is passed here.
    auto entry = [](NetGuardEvent::Kind kind, std::optional<std::string> from, std::optional<std::string> to,
                    std::optional<std::uint64_t> bytes = std::nullopt) {
        NetGuardHistoryEntry e;
        e.event.kind = kind;
        e.event.date = Clock::fromSecondsSince1970(1'780'000'000);
        e.fromName = std::move(from);
        e.toName = std::move(to);
        e.bytes = bytes;
        return e;
    };
    // kind and name are what the log action must carry. An empty notice means that neither a
    // notice nor a push may follow, though the action is still logged.
    struct Case {
        NetGuardHistoryEntry entry;
        std::string kind, name;
        std::optional<std::string> notice;
    };
    NetGuardHistoryEntry failover = entry(NetGuardEvent::Kind::failover, "ISP one", "ISP two");
    // The logged name is the link switched to, or the link left when there is no target, as for
    // allDown, or empty when both are absent. Used bytes are added to the notice from 1 MB up:
    // 999'999 are left out, 1'000'000 read "1 МБ".
    const std::vector<Case> cases = {
        {failover, "net_failover", "ISP two", "«ISP one»: нет интернета. Перешёл на «ISP two»."},
        {entry(NetGuardEvent::Kind::back, "ISP two", "ISP one", 999'999), "net_back", "ISP one",
         "«ISP one» снова работает, вернулся на него."},
        {entry(NetGuardEvent::Kind::back, "ISP two", "ISP one", 1'000'000), "net_back", "ISP one",
         "«ISP one» снова работает, вернулся на него. · 1 МБ"},
        {entry(NetGuardEvent::Kind::manual, "ISP one", "ISP two"), "net_manual", "ISP two", std::nullopt},
        {entry(NetGuardEvent::Kind::allDown, "ISP one", std::nullopt), "net_allDown", "ISP one",
         "Интернета нет ни на одном подключении."},
        {entry(NetGuardEvent::Kind::restored, std::nullopt, std::nullopt), "net_restored", "",
         "Интернет снова есть: «»."},
    };
    // Notices and pushes are cleared for each row, but the actions pile up, so the row's own
    // action is the last one.
    for (const Case& k : cases) {
        f.notices.clear();
        f.pushed.clear();
        c.eventHappened(k.entry);
        ASSERT_FALSE(f.actions.empty());
        const VantorStore::Action& a = f.actions.back();
        EXPECT_EQ(a.kind, k.kind);
        EXPECT_EQ(a.actor, "vantor");
        EXPECT_EQ(a.name, k.name);
        EXPECT_EQ(a.date, k.entry.event.date);
        EXPECT_EQ(f.pushed.size(), k.notice ? 1u : 0u) << k.kind;
        if (k.notice) {
            ASSERT_EQ(f.notices.size(), 1u) << k.kind;
            EXPECT_EQ(f.notices[0].body.toStdString(), *k.notice);
            EXPECT_EQ(f.notices[0].identifier, "netguard");
        } else {
            EXPECT_TRUE(f.notices.empty());
        }
    }
    // Notices the owner switched off.
    c.updateConfig([](NetGuardConfig& config) { config.notifySwitch = false; });
    f.notices.clear();
    c.eventHappened(failover);
    EXPECT_TRUE(f.notices.empty());
    // notifySwitch silences the notice only; the switch must still be logged.
    EXPECT_EQ(f.actions.back().kind, "net_failover");
}

TEST(NetGuardController, CommandsPublishOnlyWhatChangesAndReachTheRunner) {
    ControllerFixture f;
    // Counts publications of the config, which is how the test tells a command that changed
    // something from one that did not.
    auto configs = [&] { return f.published[NetGuardController::Published::config]; };
    int now = 1'780'000'000;
    // Set before make() and bound to the local now, so adding to now moves the controller's clock.
    f.options.now = [&now] { return Clock::fromSecondsSince1970(now); };
    NetGuardController& d = f.make();
    d.pauseForHour();
    now += 10;
    d.pauseForHour();  // the end moved: published again
    EXPECT_EQ(configs(), 2);
    // The hour counts from the latest call: 1'780'000'010 + 3600, not from the first pause.
    EXPECT_EQ(d.config().pausedUntil, Clock::fromSecondsSince1970(now + 3600));
    d.pauseUntilResumed();
    d.pauseUntilResumed();
    // The first open-ended pause replaces the timed one and is published; the repeat changes
    // nothing and is not.
    EXPECT_EQ(configs(), 3);
    d.resume();
    EXPECT_FALSE(d.config().paused);

    d.updateConfig([](NetGuardConfig& config) {
        config.links = {{"a", true, false}, {"x", true, false}, {"b", true, true}};
    });
    // The two links trade places and the one between them stays: a, x, b becomes b, x, a.
    d.swapLinks("a", "b");
    std::vector<std::string> order;
    for (const NetGuardLink& l : d.config().links) order.push_back(l.id);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "x", "a"}));
    // A swap with itself and ids that are not in the list must leave the config as it is, without
    // a publication.
    const int before = configs();
    d.swapLinks("a", "a");
    d.swapLinks("a", "missing");
    d.updateLink("missing", [](NetGuardLink& l) { l.metered = true; });
    EXPECT_EQ(configs(), before);
    d.updateLink("x", [](NetGuardLink& l) { l.metered = true; });
    EXPECT_TRUE(d.config().links[1].metered);
    d.pinUntilReleased("x");
    EXPECT_EQ(d.config().pinned, "x");
    // A pin until released has no end time, so unpin() is what ends it here.
    EXPECT_FALSE(d.config().pinnedUntil);
    d.unpin();
    EXPECT_FALSE(d.config().pinned);

    // What the runner took is read back after the command.
    ASSERT_TRUE(pumpUntil([&] { return !d.config().pinned && d.config().links.size() == 3; }));
    // After the read-back x must still be in the middle and metered, so the order and the flag
    // have to survive the trip through the runner.
    d.update();
    EXPECT_EQ(d.config().links[1].id, "x");
    EXPECT_TRUE(d.config().links[1].metered);
}

// Several rows set two or more states at once to fix their rank: paused beats refused, refused
// beats everythingDown, everythingDown beats an active link, and a pin beats onBackup.
TEST(NetGuardTexts, TheSummaryFollowsTheFirstMatchingState) {
    const Date now = Clock::fromSecondsSince1970(1'780'000'000);
    NetGuardStatus base;
    base.links = {paidLink("b0", "ISP two", "2026-06", 0), paidLink("w0", "ISP one", "2026-06", 0)};
    // With w0 not metered, the backup text for it ends after the minutes, while b0 adds its
    // 2'500'000 bytes as "2,5 МБ".
    base.links[1].metered = false;
    base.links[0].usage->episodeBytes = 2'500'000;
    struct Case {
        std::function<void(NetGuardStatus&)> set;
        NetGuardTexts::Summary summary;
    };
    const std::vector<Case> cases = {
        {[](NetGuardStatus& s) { s.paused = true, s.refused = true; },
         {"Сторож на паузе: подключение выбирает система.", "pause.circle", false}},
        {[](NetGuardStatus& s) { s.refused = true, s.everythingDown = true; },
         {"Система не переключила подключение: сторож только наблюдает.", "exclamationmark.triangle", false}},
        {[](NetGuardStatus& s) { s.cannotSwitch = true; },
         {"Переключить не получилось: помощник Kelvane не отвечает.", "exclamationmark.triangle", false}},
        {[](NetGuardStatus& s) { s.everythingDown = true, s.active = "w0"; },
         {"Интернета нет ни на одном подключении.", "wifi.slash", false}},
        {[](NetGuardStatus& s) { s.active = "w0", s.pinned = "w0", s.onBackup = true; },
         {"Только «ISP one», выбрано вручную.", "pin", false}},
        {[&](NetGuardStatus& s) { s.active = "b0", s.onBackup = true, s.since = now; },
         {"На запасном: «ISP two», 0 мин · 2,5 МБ", "arrow.triangle.branch", false}},
        {[&](NetGuardStatus& s) {
             s.active = "w0", s.onBackup = true;
             // Minutes are rounded down: 3599 seconds are 59 minutes. In the next row the start
             // lies in the future and counts as 0 minutes, not as a negative number.
             s.since = Clock::fromSecondsSince1970(1'780'000'000 - 3599);
         },
         {"На запасном: «ISP one», 59 мин", "arrow.triangle.branch", false}},
        {[&](NetGuardStatus& s) { s.active = "b0", s.onBackup = true, s.since = Clock::fromSecondsSince1970(2e9); },
         {"На запасном: «ISP two», 0 мин · 2,5 МБ", "arrow.triangle.branch", false}},
        {[](NetGuardStatus& s) { s.active = "gone"; }, {"Интернет через «».", "checkmark.circle", true}},
        {[](NetGuardStatus& s) { s.active = "w0"; }, {"Интернет через «ISP one».", "checkmark.circle", true}},
        {[](NetGuardStatus&) {}, {"Проверяю подключения…", "network", true}},
    };
    for (const Case& c : cases) {
        // Each row changes its own copy of base, so no state carries over to the next.
        NetGuardStatus status = base;
        c.set(status);
        EXPECT_EQ(NetGuardTexts::summary(status, now), c.summary) << c.summary.text;
    }
}

TEST(NetGuardTexts, FailoverReasonsAndDecimalByteSuffixes) {
    NetGuardEvent event;
    event.kind = NetGuardEvent::Kind::failover;
    const std::vector<std::pair<std::optional<NetGuardResult>, std::string>> reasons = {
        {NetGuardResult::absent, "нет подключения"},
        {NetGuardResult::portal, "нужен вход на странице сети"},
        {NetGuardResult::failed, "нет интернета"},
        {std::nullopt, "нет интернета"},
    };
    // A failover without a known reason reads the same as a failed check.
    for (const auto& [why, reason] : reasons) {
        event.why = why;
        // Bytes count in powers of 1000 with a decimal comma: 2'345'678'901 is "2,3 ГБ", where
        // powers of 1024 would give 2,2.
        EXPECT_EQ(NetGuardTexts::switchNotice(event, "A", "B", 2'345'678'901),
                  "«A»: " + reason + ". Перешёл на «B». · 2,3 ГБ");
    }
    // The health words are shorter than the reasons in the failover notice, so the two sets of
    // texts are checked apart.
    EXPECT_EQ(NetGuardTexts::healthWord(NetGuardHealth::portal), "нужен вход");
    EXPECT_EQ(NetGuardTexts::healthWord(NetGuardHealth::absent), "не подключено");
}

}  // namespace
}  // namespace netGuardControllerTest
