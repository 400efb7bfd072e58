/*
 * Checks four jobs of NetGuardPush: cutting the guard's status and history down to what a phone
 * sees, answering a phone's command, wording the pushes, and repeating a push that some devices
 * did not get. The command test works through files in one folder: it writes the status, asks, and
 * then takes out the command that was left there. The retry tests plug Poster into InternetPoster
 * as its clock, timer and sender; a retry waits in a list until the test runs it, so three minutes
 * pass without sleeping.
 */
#include "LinkCore/NetGuardPush.hpp"

#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"

#include <gtest/gtest.h>

namespace netGuardPushTest {
namespace {

// Without `month` the link has no usage at all, which is not the same as a usage of zero bytes.
// The id also makes the name, so "1" is shown as "Link 1".
NetGuardLinkStatus link(std::string id, bool present, bool enabled, bool metered, std::optional<std::uint64_t> month,
                        NetGuardHealth health = NetGuardHealth::ok) {
    NetGuardLinkStatus l;
    l.service = {id, "Link " + id, "eth" + id, present, false};
    l.enabled = enabled;
    l.metered = metered;
    l.health = health;
    if (month) {
        l.usage = NetGuardUsage{};
        l.usage->monthBytes = *month;
    }
    return l;
}

// `minute` moves only the date. The two names are fixed, so in the expected texts the connection
// left is Office Wi-Fi and the one taken is Phone hotspot.
NetGuardHistoryEntry entry(NetGuardEvent::Kind kind, int minute, std::optional<std::uint64_t> bytes = std::nullopt,
                           std::optional<NetGuardResult> why = std::nullopt) {
    NetGuardHistoryEntry e;
    e.event.kind = kind;
    e.event.why = why;
    e.event.date = Clock::fromSecondsSince1970(1780574400 + minute * 60);
    e.fromName = "Office Wi-Fi";
    e.toName = "Phone hotspot";
    e.bytes = bytes;
    return e;
}

TEST(NetGuardPush, TheViewKeepsPresentOrEnabledLinksAndTheLastFiveEventsNewestFirst) {
    NetGuardStatus s;
    s.enabled = true;
    // The four links cover each mix of present and enabled; only "3", which is neither, falls out.
    s.links = {link("1", true, true, true, 5'000), link("2", true, false, false, 7'000), link("3", false, false, true, 1),
               link("4", false, true, true, std::nullopt)};
    std::vector<NetGuardHistoryEntry> history;
    // The history runs from old to new and the view turns it round: of entries 0 to 7 it keeps 7,
    // 6, 5, 4 and 3.
    for (int i = 0; i < 8; ++i) history.push_back(entry(NetGuardEvent::Kind::failover, i));
    RemoteNetGuard v = NetGuardPush::remoteView(s, history);
    ASSERT_EQ(v.links.size(), 3u);
    EXPECT_EQ(v.links[0].monthBytes, 5'000u);
    EXPECT_FALSE(v.links[1].monthBytes);  // not metered
    // "3" was dropped, so "4" moves up to index 2.
    EXPECT_EQ(v.links[2].id, "4");
    EXPECT_FALSE(v.links[2].monthBytes);  // metered, no usage
    EXPECT_EQ(v.ranking, false);
    ASSERT_EQ(v.events.size(), 5u);
    EXPECT_EQ(v.events[0].date, history[7].event.date);
    EXPECT_EQ(v.events[4].date, history[3].event.date);
    EXPECT_TRUE(NetGuardPush::remoteView(s, {}).events.empty());
}

TEST(NetGuardPush, CommandsAreCheckedAgainstTheStatusSentAndAnsweredInThreeLanguages) {
    TestFolder dir;
    const Date now = Clock::now();
    // The folder has no status file yet, so even a pause of 15 minutes, accepted further down, is
    // refused.
    EXPECT_EQ(NetGuardPush::answer({"pause", std::nullopt, 15}, dir.path(), now).message,
              "The internet guard is not running on this Mac");
    NetGuardStatus s;
    s.enabled = true;
    // The status and the commands share one instant, so the status has no age when it is checked.
    s.date = now;
    // Both links are present and enabled and differ only in health, so nothing but the health can
    // refuse a pin to "2".
    s.links = {link("1", true, true, false, std::nullopt), link("2", true, true, false, std::nullopt, NetGuardHealth::down)};
    ASSERT_TRUE(Files::writeAtomically(dir / NetGuardFiles::statusName, Json::toJson(s, Json::Form::reference).value()));
    // The refusals come first and the three accepted commands last, with the pause of 15 at the
    // very end, because the check after the loop looks at what the last one left. A pause of 30 is
    // refused although a resume that carries 30 passes.
    const struct {
        RemoteNetGuardAction request;
        bool ok;
        const char* en;
        const char* ru;
    } cases[] = {
        {{"reboot", std::nullopt, std::nullopt}, false, "Update Tavrin Kelvane on the Mac", "Обновите Tavrin Kelvane на Mac"},
        {{"pause", std::nullopt, 30}, false, "This cannot be done", "Это сделать нельзя"},
        {{"pin", std::string("9"), 15}, false, "The guard does not watch this connection",
         "Сторож не следит за этим подключением"},
        {{"pin", std::string("2"), 15}, false, "This connection has no internet now",
         "На этом подключении сейчас нет интернета"},
        {{"resume", std::nullopt, 30}, true, "The guard watches again", "Сторож снова следит"},
        {{"pin", std::string("1"), 60}, true, "Only Link 1 for 60 min", "Только «Link 1» на 60 мин"},
        {{"pause", std::nullopt, 15}, true, "Guard paused for 15 min", "Сторож на паузе на 15 мин"},
    };
    for (const auto& c : cases) {
        RemoteResult r = NetGuardPush::answer(c.request, dir.path(), now);
        EXPECT_EQ(r.ok, c.ok) << c.en;
        EXPECT_EQ(r.message, c.en);
        EXPECT_EQ(r.messageRu, c.ru);
    }
    // Resume, pin and pause were all accepted, and the pause is what is there to take: a later
    // command replaces an earlier one.
    std::optional<NetGuardCommand> sent = NetGuardFiles::take(dir.path(), now);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->action, NetGuardCommand::Action::pause);
    EXPECT_EQ(sent->minutes, 15);
}

TEST(NetGuardPush, InternetPushesSayWhatHappenedAndManualSwitchesAreNotPushed) {
    using Kind = NetGuardEvent::Kind;
    // A manual switch gives no builder at all, rather than one with an empty text.
    EXPECT_FALSE(NetGuardPush::message(entry(Kind::manual, 0), "Studio"));
    // The pair 999'999 and 1'000'000 marks the edge for traffic on the paid connection: one byte
    // below 1 MB it is left out and the text only says that the connection works again.
    const struct {
        NetGuardHistoryEntry e;
        AppLanguage language;
        const char* title;
        const char* body;
    } cases[] = {
        {entry(Kind::failover, 0, std::nullopt, NetGuardResult::portal), AppLanguage::en, "Studio switched to a backup",
         "Office Wi-Fi: the network asks to sign in. Now on Phone hotspot."},
        {entry(Kind::failover, 0, std::nullopt, NetGuardResult::failed), AppLanguage::ru, "Studio перешёл на запасной",
         "«Office Wi-Fi»: нет интернета. Сейчас «Phone hotspot»."},
        {entry(Kind::back, 0, 999'999), AppLanguage::en, "Studio is back on Phone hotspot", "It works again."},
        {entry(Kind::back, 0, 1'000'000), AppLanguage::en, "Studio is back on Phone hotspot",
         "Used on the paid connection: 1 MB."},
        {entry(Kind::back, 0, 2'540'000'000), AppLanguage::ru, "Studio вернулся на «Phone hotspot»",
         "На платном подключении ушло 2.5 GB."},
        {entry(Kind::allDown, 0), AppLanguage::he, "אין אינטרנט ב-Studio", "אף חיבור לא עובד."},
        {entry(Kind::restored, 0), AppLanguage::en, "Studio has internet again", "Through Phone hotspot."},
    };
    for (const auto& c : cases) {
        // message() decides whether there is a push, and the builder makes the text later for a
        // given language, so one event can serve phones with different languages.
        std::optional<PushNotifier::Builder> make = NetGuardPush::message(c.e, "Studio");
        ASSERT_TRUE(make);
        PushMessage m = (*make)(c.language);
        EXPECT_EQ(m.kind, "internet");
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.body, c.body);
    }
    // Units go by thousands, and 999 is the last value shown in bytes.
    EXPECT_EQ(NetGuardPush::decimalBytes(999), "999 bytes");
    // KB are shown whole: 15.4 becomes 15.
    EXPECT_EQ(NetGuardPush::decimalBytes(15'400), "15 KB");
    // MB keep one decimal, rounded: 152.46 becomes 152.5. A zero decimal is dropped, as in the "1
    // MB" above.
    EXPECT_EQ(NetGuardPush::decimalBytes(152'460'000), "152.5 MB");
}

// The poster on a clock the test moves: each post answers with the tokens the test
// chooses, each retry waits in `later` until the test runs it.
struct Poster {
    struct Device {
        std::string token;
        std::optional<bool> internet;
    };
    // A device that never said whether it wants internet pushes gets them, as "ta" shows; only a
    // plain false, as for "off", keeps it out.
    std::vector<Device> devices = {{"ta", std::nullopt}, {"tb", true}, {"tc", true}, {"off", false}};
    double seconds = 0;
    std::vector<std::pair<double, std::function<void()>>> later;
    std::vector<std::vector<std::string>> tries;  // the tokens of each post, with the time
    // Gets the list with the time in front and returns the accepted tokens first, then the failed
    // ones. A token in neither set is not tried again.
    std::function<std::pair<PushNotifier::Tokens, PushNotifier::Tokens>(const std::vector<std::string>&)> answer;
    std::optional<PushNotifier::Tokens> finished;

    // The three lambdas hold `this`, so the Poster has to outlive each retry that it runs.
    NetGuardPush::InternetPoster make() {
        NetGuardPush::InternetPoster::Seams s;
        s.now = [this] { return Clock::fromSecondsSince1970(1'800'000'000 + seconds); };
        // Only stores the work with its wait; nothing runs before runLater().
        s.after = [this](double wait, std::function<void()> work) { later.emplace_back(wait, std::move(work)); };
        s.post = [this](const std::string& kind, const std::optional<std::string>& collapse,
                        const PushNotifier::Filter& wants, const PushNotifier::Builder& message,
                        PushNotifier::Posted completion) {
            EXPECT_EQ(kind, "internet");
            EXPECT_FALSE(collapse);
            EXPECT_EQ(message(AppLanguage::en).title, "Studio has no internet");
            // The whole seconds go in front as text, so one comparison checks both when a try was
            // made and whom it reached.
            std::vector<std::string> to{std::to_string(static_cast<int>(seconds))};
            for (const Device& d : devices) {
                RemotePushRegistration r;
                r.token = d.token;
                r.internet = d.internet;
                // The poster's own filter picks the devices. On a retry it must let through only
                // those that failed before.
                if (wants(r)) to.push_back(d.token);
            }
            tries.push_back(to);
            auto [accepted, failed] = answer(to);
            completion(accepted, failed);
        };
        return NetGuardPush::InternetPoster(s);
    }
    // Runs the retries that wait, moving the clock on by their wait.
    bool runLater() {
        if (later.empty()) return false;
        // Taken out of the list before it runs, since the work may post again and add a new retry
        // to the same list.
        auto [wait, work] = std::move(later.front());
        later.erase(later.begin());
        // The clock moves before the work, which then reads the time it fell due. Retries run in
        // the order they were stored and each adds its full wait, even when two of them overlap.
        seconds += wait;
        work();
        return true;
    }
};

// Tries at 0, 20, 40 and so on up to 180 seconds make 180 / 20 + 1 = 10.
TEST(NetGuardPush, TheInternetPushIsTriedAgainEveryTwentySecondsForTheFailedDevicesUntilThreeMinutes) {
    using Kind = NetGuardEvent::Kind;
    Poster p;
    // ta is taken at once, tb at the second try; tc never; a 410 (in neither set) is not tried again.
    int round = 0;
    p.answer = [&](const std::vector<std::string>&) -> std::pair<PushNotifier::Tokens, PushNotifier::Tokens> {
        ++round;
        if (round == 1) return {{"ta"}, {"tb", "tc"}};
        if (round == 2) return {{"tb"}, {"tc"}};
        return {{}, {"tc"}};
    };
    NetGuardPush::InternetPoster poster = p.make();
    poster.post(entry(Kind::manual, 0), "Studio", [&](PushNotifier::Tokens t) { p.finished = t; });
    EXPECT_TRUE(p.tries.empty()) << "a manual switch is not pushed";
    poster.post(entry(Kind::allDown, 0), "Studio", [&](PushNotifier::Tokens t) { p.finished = t; });
    // Ends by itself once a try stores no further retry.
    while (p.runLater()) {
    }
    ASSERT_EQ(p.tries.size(), 10u);
    EXPECT_EQ(p.tries[0], (std::vector<std::string>{"0", "ta", "tb", "tc"}));
    EXPECT_EQ(p.tries[1], (std::vector<std::string>{"20", "tb", "tc"}));
    for (std::size_t i = 2; i < p.tries.size(); ++i)
        EXPECT_EQ(p.tries[i], (std::vector<std::string>{std::to_string(20 * i), "tc"}));
    // The result gathers the accepted tokens of all rounds: ta from the first, tb from the second.
    // tc was given up and is missing.
    EXPECT_EQ(p.finished, (PushNotifier::Tokens{"ta", "tb"}));

    // Nothing failed: one try; every device gone (410): one try and done with none taken.
    for (const bool gone : {false, true}) {
        Poster once;
        once.answer = [gone](const std::vector<std::string>&) -> std::pair<PushNotifier::Tokens, PushNotifier::Tokens> {
            if (gone) return {{}, {}};
            return {{"ta", "tb", "tc"}, {}};
        };
        once.make().post(entry(Kind::allDown, 0), "Studio", [&](PushNotifier::Tokens t) { once.finished = t; });
        EXPECT_TRUE(once.later.empty()) << gone;
        EXPECT_EQ(once.tries.size(), 1u) << gone;
        // The completion must have been called in both cases: an empty set is a result, an unset
        // `finished` would mean that no call came.
        EXPECT_EQ(once.finished, (gone ? PushNotifier::Tokens{} : PushNotifier::Tokens{"ta", "tb", "tc"}));
    }
}

TEST(NetGuardPush, ANewerEntryOrThePostersEndStopsTheRetriesStillWaiting) {
    using Kind = NetGuardEvent::Kind;
    // Gives the same answer each time, so tb keeps a retry waiting for as long as the poster goes
    // on.
    auto failing = [](const std::vector<std::string>&) -> std::pair<PushNotifier::Tokens, PushNotifier::Tokens> {
        return {{"ta"}, {"tb"}};
    };
    {
        Poster p;
        p.answer = failing;
        NetGuardPush::InternetPoster poster = p.make();
        // A list and not one value, so that a second call for the same push would show.
        std::vector<PushNotifier::Tokens> finished;
        poster.post(entry(Kind::allDown, 0), "Studio", [&](PushNotifier::Tokens t) { finished.push_back(t); });
        ASSERT_EQ(p.later.size(), 1u);
        // Ten seconds later the next event: the first one's retry, when it falls due, sends nothing.
        p.seconds += 10;
        poster.post(entry(Kind::allDown, 1), "Studio", [&](PushNotifier::Tokens t) { finished.push_back(t); });
        ASSERT_EQ(p.tries.size(), 2u);
        EXPECT_EQ(p.tries[1], (std::vector<std::string>{"10", "ta", "tb", "tc"})) << "the new push starts afresh";
        // The first push's retry runs at 10 + 20 = 30 s. It sends nothing, but it does finish that
        // push with what was taken so far.
        ASSERT_TRUE(p.runLater());
        EXPECT_EQ(p.tries.size(), 2u);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0], (PushNotifier::Tokens{"ta"}));
        // The second one's retries go on.
        ASSERT_TRUE(p.runLater());
        ASSERT_EQ(p.tries.size(), 3u);
        // 30 + 20 = 50 on this clock, since the second retry adds its wait after the first one's.
        // tb alone is left to try.
        EXPECT_EQ(p.tries[2], (std::vector<std::string>{"50", "tb"}));
    }
    Poster p;
    p.answer = failing;
    std::optional<PushNotifier::Tokens> finished;
    {
        // The poster ends with this scope while its retry still waits in `p`, which lives on.
        NetGuardPush::InternetPoster poster = p.make();
        poster.post(entry(Kind::allDown, 0), "Studio", [&](PushNotifier::Tokens t) { finished = t; });
    }
    // The stored work runs without its poster, so it may use only what it holds itself. It still
    // has to report ta.
    ASSERT_TRUE(p.runLater());
    EXPECT_EQ(p.tries.size(), 1u) << "no retry after the poster's end";
    EXPECT_EQ(finished, (PushNotifier::Tokens{"ta"}));
    EXPECT_TRUE(p.later.empty());
}

}  // namespace
}  // namespace netGuardPushTest
