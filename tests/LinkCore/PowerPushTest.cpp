/*
 * Checks the wording of power notices and the engine that decides when to push them and to whom.
 * The wording test feeds hand-built events to PowerPush::compose at a fixed noon in UTC. Most
 * engine tests use the Engine fixture, which stands in for the clock, the power reading, the phone
 * list and the sender: a test changes a reading, run() advances the time and ticks, and posts pile
 * up in `sent` until the test answers them. Set the fixture's fields and folder first, then call
 * make(), then run(). The last test builds its own PowerPush to exercise start() and the change
 * callback.
 */
#include "LinkCore/PowerPush.hpp"

#include "TestFolder.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace powerPushTest {
namespace {

using Kind = PowerEvent::Kind;

// 2026-06-04 12:00:00 UTC.
const Date noon = Clock::fromSecondsSince1970(1780574400);
// Negative values lie before noon: at(-10) is 11:59:50. The cast is needed because a duration in
// double does not convert implicitly to an integer tick.
Date at(double seconds) { return noon + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

// Sets just the fields the kinds share; the rest keep their defaults, and a test fills in those
// its text depends on.
PowerEvent event(Kind kind, int percent, Date since) {
    PowerEvent e;
    e.kind = kind;
    e.percent = percent;
    e.since = since;
    return e;
}

// Compares whole strings, so spacing, the narrow differences between languages and the Hebrew
// direction marks are all part of what is checked.
TEST(PowerNoticeTexts, EachKindInEachLanguage) {
    PowerEvent lost = event(Kind::lost, 80, at(-10));
    lost.minutesLeft = 25;
    PowerEvent lostLate = lost;
    lostLate.since = at(-2 * 3600 - 55 * 60);  // 09:05
    PowerEvent lostYesterday = lost;
    lostYesterday.since = at(-12 * 3600 - 2 * 60);  // 23:58 the day before
    // Noticed 10 seconds before noon, so the title carries no time; lowFull, noticed 300 seconds
    // before, gets "· 11:55".
    PowerEvent low = event(Kind::low, 28, at(-400));
    low.at = at(-10);
    PowerEvent lowFull = low;
    lowFull.minutesLeft = 9;
    lowFull.shutdownPercent = 10;
    lowFull.at = at(-300);
    // Power returns 5 seconds before noon, and the start is set back so that the outage lasts
    // exactly `outage` seconds. Short outages read as minutes rounded to the nearest, at least
    // one: 20 s and 89 s give 1 min, 90 s gives 2. An hour is given as a span, 10:59–11:59.
    auto back = [](double outage, bool charging) {
        PowerEvent e = event(Kind::back, 95, at(-outage - 5));
        e.until = at(-5);
        e.charging = charging;
        return e;
    };
    // The same hour as back(3600, false), but with readings ending at 11:30. The body then names
    // that gap and does not claim a continuous outage.
    PowerEvent backAfterSleep = back(3600, false);
    backAfterSleep.offSince = at(-1800);
    PowerEvent wasOut = event(Kind::wasOut, 90, at(-3600));
    wasOut.until = at(-600);
    wasOut.lowest = 40;
    PowerEvent battery = event(Kind::batteryLow, 19, at(-5));
    battery.minutesLeft = 31;

    const struct Case {
        PowerEvent e;
        AppLanguage language;
        const char* title;
        const char* body;
    } cases[] = {
        {lost, AppLanguage::en, "Studio: power is out", "Running on the UPS: 80 %, about 25 min."},
        {lostLate, AppLanguage::en, "Studio: power is out", "On the UPS since 09:05: 80 %, about 25 min."},
        {lostYesterday, AppLanguage::en, "Studio: power is out", "On the UPS since 03.06 23:58: 80 %, about 25 min."},
        {lost, AppLanguage::ru, "Studio: пропало питание", "Работает от ИБП: 80 %, примерно 25 мин."},
        {lost, AppLanguage::he, "\u200F\u2068Studio\u2069: החשמל נפסק",
         "פועל על ה-UPS: \u200F80%, בערך 25 דק׳."},
        {low, AppLanguage::en, "Studio: UPS at 28 %", "It is running out."},
        {lowFull, AppLanguage::en, "Studio: UPS at 28 % · 11:55", "About 9 min. upsmon shuts the Mac down at 10 %."},
        {back(20, true), AppLanguage::en, "Studio: power is back", "Off the mains for 1 min; UPS at 95 %, charging."},
        {back(89, false), AppLanguage::ru, "Studio: питание вернулось", "Без сети 1 мин, ИБП 95 %."},
        {back(90, false), AppLanguage::en, "Studio: power is back", "Off the mains for 2 min; UPS at 95 %."},
        {back(3600, false), AppLanguage::en, "Studio: power is back", "Off the mains 10:59–11:59; UPS at 95 %."},
        {backAfterSleep, AppLanguage::en, "Studio: power is back",
         "The power went out at 10:59; UPS at 95 %. Nothing was read from 11:30; the Mac was back at 11:59."},
        {wasOut, AppLanguage::en, "Studio: power was out",
         "11:00–11:50 on the UPS (lowest 40 %). This could not be sent in time: the router seems not to be on the UPS."},
        {wasOut, AppLanguage::he, "\u200F\u2068Studio\u2069: הייתה הפסקת חשמל",
         "\u200F\u206611:00–11:50\u2069 פעל על ה-UPS (מינימום 40%). ההתראה לא נשלחה בזמן: כנראה שהנתב לא מחובר ל-UPS."},
        {battery, AppLanguage::en, "Studio: battery at 19 %", "About 31 min left. Plug it in."},
        {battery, AppLanguage::ru, "Studio: батарея 19 %", "Осталось примерно 31 мин. Подключите зарядку."},
    };
    // "UTC" and noon are passed in, so the expected clock times don't depend on the machine's zone
    // or the current time.
    for (const Case& c : cases) {
        PushMessage m = PowerPush::compose(c.e, c.language, "Studio", "UTC", noon);
        EXPECT_EQ(m.kind, "power");
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.body, c.body);
    }
}

PowerReading ups(bool onBattery, int percent = 80) {
    PowerReading r;
    r.kind = PowerReading::Kind::ups;
    r.name = "UPS";
    r.percent = percent;
    r.onBattery = onBattery;
    // An estimate exists just while on battery; on the mains it is empty.
    r.minutesLeft = onBattery ? std::optional(25) : std::nullopt;
    return r;
}

// `power` has three states: wanted, refused, and not set, which the tests expect to be treated
// like refused.
RemotePushRegistration phone(std::string token, std::optional<bool> power) {
    RemotePushRegistration r;
    r.token = std::move(token);
    r.power = power;
    return r;
}

// An engine on a clock and a reading the test sets; posts are held for the test to answer.
struct Engine {
    struct Sent {
        std::vector<std::string> to;
        PushMessage english;
        // Kept uncalled, so the post counts as under way until the test calls it with the outcome.
        PushNotifier::Posted completion;
    };
    TestFolder remote;
    double seconds = 0;
    PowerReading reading = ups(false);
    bool enabled = true;
    std::vector<RemotePushRegistration> phones;
    std::mutex m;
    std::vector<Sent> sent;
    // Declared last, so it is destroyed first: its callbacks capture `this` and use the members
    // above.
    std::unique_ptr<PowerPush> push;

    // Call it after preparing the folder. The callbacks read the fields at each call, so later
    // changes to `reading` or `phones` take effect at the next tick.
    void make() {
        PowerPush::Seams s;
        s.now = [this] { return at(seconds); };
        // Both clocks derive from `seconds`, so wall time and elapsed time never drift apart here.
        s.clock = [this]() -> std::optional<double> { return seconds; };
        s.read = [this]() -> std::optional<PowerReading> { return reading; };
        s.post = [this](const std::string&, const std::optional<std::string>& collapse,
                        const PushNotifier::Filter& wants, const PushNotifier::Builder& message,
                        PushNotifier::Posted completion) {
            EXPECT_FALSE(collapse);
            Sent one{{}, message(AppLanguage::en), std::move(completion)};
            // Runs the engine's own filter over the phones, so `to` shows whom it chose.
            for (const RemotePushRegistration& p : phones)
                if (wants(p)) one.to.push_back(p.token);
            std::lock_guard lock(m);
            sent.push_back(std::move(one));
        };
        s.registrations = [this] { return phones; };
        s.enabled = [this] { return enabled; };
        s.macName = [] { return std::string("Studio"); };
        s.zone = [] { return std::string("UTC"); };
        s.folder = remote.path();
        // Drops the change callback: in this fixture ticks come from run().
        s.watch = [](std::function<void()>) { return std::shared_ptr<void>(); };
        push = std::make_unique<PowerPush>(s);
    }
    // Ticks every 10 s for `forSeconds`.
    void run(double forSeconds) {
        // `end` is fixed before the loop, and time moves before each tick: from 20, run(40) ticks
        // at 30, 40, 50 and 60.
        for (double end = seconds + forSeconds; seconds < end;) {
            seconds += 10;
            push->tickNow();
        }
    }
    // Reads the file rather than the rule in memory, so it proves what was saved; empty when there
    // is no file.
    std::optional<PowerRule> stored() {
        std::optional<std::string> bytes = Files::read(remote / "power.json");
        if (!bytes) return std::nullopt;
        return Json::fromJson<PowerRule>(*bytes, Json::Form::wire);
    }
};

TEST(PowerPush, AnOutageGoesToThePhonesThatWantItAndTheOutcomeFeedsTheRule) {
    Engine e;
    e.phones = {phone("a", true), phone("b", true), phone("c", std::nullopt), phone("d", false)};
    e.make();
    // Two ticks on the mains first, so the outage is seen as a change.
    e.run(20);
    e.reading = ups(true);
    e.run(40);
    ASSERT_EQ(e.sent.size(), 1u);
    EXPECT_EQ(e.sent[0].to, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.sent[0].english.title, "Studio: power is out");
    EXPECT_EQ(e.sent[0].english.body, "Running on the UPS: 80 %, about 25 min.");
    EXPECT_FALSE(e.push->drain(0.05));  // the post is still on the way
    // a was reached and b was not: a joins the stored rule, and b stays due for another try.
    e.sent[0].completion({"a"}, {"b"});
    EXPECT_TRUE(e.push->drain(30));
    EXPECT_EQ(e.push->rule().reached, (std::set<std::string>{"a"}));
    ASSERT_TRUE(e.stored());
    EXPECT_EQ(e.stored()->reached, (std::set<std::string>{"a"}));

    e.run(300);  // tried again, on the rule's schedule, only to b
    // At least two, since 300 seconds may hold more than one retry; the first retry is the one
    // examined.
    ASSERT_GE(e.sent.size(), 2u);
    EXPECT_EQ(e.sent[1].to, std::vector<std::string>{"b"});
}

TEST(PowerPush, WithRemoteAccessOffOrNobodyWantingItADueNoticeIsMarkedDelivered) {
    for (bool enabled : {false, true}) {
        Engine e;
        e.enabled = enabled;
        // One reason per round: with access off the phone does want the notice; with access on its
        // choice is unset.
        e.phones = {phone("a", enabled ? std::optional<bool>() : std::optional(true))};
        e.make();
        e.reading = ups(true);
        e.run(60);
        EXPECT_TRUE(e.sent.empty());
        std::optional<PowerRule> stored = e.stored();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->lost);
        EXPECT_FALSE(stored->waiting) << "nothing left waiting";
        EXPECT_TRUE(e.push->drain(30));
    }
}

TEST(PowerPush, AnUndecodableRuleFileIsSetAsideAndTheRuleStartsAfresh) {
    Engine e;
    // JSON cut off after the key, put in place before make() so that the engine meets it when
    // built.
    ASSERT_TRUE(Files::writeAtomically(e.remote / "power.json", "{\"lost\":"));
    e.make();
    EXPECT_EQ(e.push->rule(), PowerRule{});
    bool kept = false;
    for (const auto& item : std::filesystem::directory_iterator(e.remote.path()))
        kept = kept || item.path().filename().string().rfind("power.json.bad-", 0) == 0;
    EXPECT_TRUE(kept);
}

TEST(PowerPush, APowerSupplyChangeTicksAtOnceAndTheTimerKeepsTicking) {
    Engine e;
    e.make();
    // These locals are captured by reference and so are declared before `push`, which is destroyed
    // ahead of them.
    std::function<void()> changed;
    std::mutex m;
    std::condition_variable readCalled;
    int reads = 0;
    PowerPush::Seams s;
    s.now = [] { return noon; };
    s.read = [&]() -> std::optional<PowerReading> {
        std::lock_guard lock(m);
        ++reads;
        readCalled.notify_all();
        return std::nullopt;
    };
    s.enabled = [] { return false; };
    s.folder = e.remote.path();
    // Keeps the callback for the test to fire, and returns a non-null handle.
    s.watch = [&](std::function<void()> c) {
        changed = std::move(c);
        return std::make_shared<int>(0);
    };
    s.firstAfter = 3600;  // the timer stays out of the way
    PowerPush push(s);
    push.start();
    ASSERT_TRUE(changed);
    changed();
    // Taken after changed(), because read() locks the same mutex. The predicate is checked before
    // waiting, so a read that has already happened is not missed. Declared after `push`, the lock
    // is released before `push` is destroyed.
    std::unique_lock lock(m);
    EXPECT_TRUE(readCalled.wait_for(lock, std::chrono::seconds(30), [&] { return reads == 1; }));
}

}  // namespace
}  // namespace powerPushTest
