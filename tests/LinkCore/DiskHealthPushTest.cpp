/*
 * Drives DiskHealthPush through up to a day on a clock the test moves by hand. Each check() takes
 * the current drive verdicts, compares them with the counts remembered in disk-health.json and may
 * post a notice through a callback that just records it. The test then plays the push service: it
 * answers with the tokens that took the notice and those that did not, and that answer decides
 * what later checks retry. The texts and the collapse key are checked directly, without the clock.
 */
#include "LinkCore/DiskHealthPush.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace diskHealthPushTest {
namespace {

using Counter = DiskVerdict::Counter;

// The default level is watch, so a drive first seen this way already causes a notice; pass
// DiskLevel::ok to set a quiet baseline. The id stays the same across calls, which makes
// successive verdicts count as one drive.
DiskVerdict drive(std::uint64_t reallocated, DiskLevel steady = DiskLevel::watch) {
    DiskVerdict v;
    v.id = "hdd:WD-1";
    v.name = "Backup";
    v.steady = steady;
    v.level = steady;
    v.counts = {{Counter::reallocated, reallocated}, {Counter::pending, 0}};
    return v;
}

RemotePushRegistration device(std::string token) {
    RemotePushRegistration r;
    r.token = std::move(token);
    // diskHealth is left at its default, which still lets these notices through.
    r.disk = true;
    return r;
}

// A tick driver on a clock the test moves: posts are held until the test answers them,
// each with the tokens that took it.
struct Ticks {
    struct Sent {
        std::optional<std::string> collapse;
        std::vector<std::string> to;  // tokens the filter let through
        PushMessage english;
        PushNotifier::Posted completion;
    };
    TestFolder store;
    double seconds = 2'000'000'000;
    std::vector<RemotePushRegistration> devices = {device("a"), device("b")};
    std::vector<Sent> sent;
    // The callbacks capture this, so a Ticks must stay where it was built. The state path is made
    // from store, which therefore has to be declared before push.
    DiskHealthPush push{{[this] { return Clock::fromSecondsSince1970(seconds); }, store / "disk-health.json",
                         [this](const std::string& kind, const std::optional<std::string>& collapse,
                                const PushNotifier::Filter& wants, const PushNotifier::Builder& message,
                                PushNotifier::Posted completion) {
                             EXPECT_EQ(kind, "diskhealth");
                             // The filter runs at posting time against the current devices, so a
                             // retry records just the devices still owed.
                             Sent s{collapse, {}, message(AppLanguage::en), std::move(completion)};
                             for (const RemotePushRegistration& d : devices)
                                 if (wants(d)) s.to.push_back(d.token);
                             sent.push_back(std::move(s));
                         },
                         [this] { return devices; }, [] { return std::string("Studio"); }}};

    void answer(std::size_t index, PushNotifier::Tokens delivered, PushNotifier::Tokens failed) {
        sent.at(index).completion(std::move(delivered), std::move(failed));
    }
    std::uint64_t savedReallocated() {
        // Loaded from the file anew, so it shows what would survive a restart, not what push holds
        // in memory.
        return DiskHealthState::load(store / "disk-health.json").disks["hdd:WD-1"].counts["reallocated"];
    }
};

TEST(DiskHealthPush, GrowingSectorsAreToldOnceAndRetriedOnlyToTheDevicesThatMissedIt) {
    Ticks t;
    // An ok drive on first sight is only remembered, giving 0 as the count that later growth is
    // measured from.
    t.push.check({drive(0, DiskLevel::ok)});
    EXPECT_TRUE(t.sent.empty());
    t.seconds += 60;
    t.push.check({drive(8)});
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.sent[0].english.title, "Backup on Studio: bad sectors are growing");
    EXPECT_EQ(t.sent[0].english.body, "Reallocated sectors 0 → 8. Copy what matters while it still reads.");
    EXPECT_EQ(t.sent[0].collapse, DiskHealthPush::collapseKey("hdd:WD-1"));
    EXPECT_EQ(t.sent[0].to, (std::vector<std::string>{"a", "b"}));
    t.answer(0, {"a"}, {"b"});

    // Fourteen ticks of 60 s make 840 s since the post; the tick after the loop reaches 900 s and
    // brings the retry.
    for (int tick = 1; tick < 15; ++tick) {  // nothing new, and not yet 900 s
        t.seconds += 60;
        t.push.check({drive(8)});
    }
    EXPECT_EQ(t.sent.size(), 1u);
    t.seconds += 60;
    t.push.check({drive(8)});
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[1].to, std::vector<std::string>{"b"});
    EXPECT_EQ(t.sent[1].english, t.sent[0].english);
    t.answer(1, {"b"}, {});
    t.seconds += 3600;
    t.push.check({drive(8)});
    EXPECT_EQ(t.sent.size(), 2u);  // everyone has it
}

TEST(DiskHealthPush, ANoticeThatReachedNobodyPutsTheMemoryBackAndHoldsTheDrive) {
    Ticks t;
    t.push.check({drive(0, DiskLevel::ok)});
    t.seconds += 60;
    t.push.check({drive(8)});
    ASSERT_EQ(t.sent.size(), 1u);
    // The new count is saved as soon as the notice is posted, before the answer is known, so the
    // failed answer has to restore 0.
    EXPECT_EQ(t.savedReallocated(), 8u);
    t.answer(0, {}, {"a", "b"});
    EXPECT_EQ(t.savedReallocated(), 0u);
    for (int tick = 0; tick < 14; ++tick) {  // held, even though it got worse
        t.seconds += 60;
        t.push.check({drive(20)});
    }
    EXPECT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.savedReallocated(), 0u);
    t.seconds += 60;
    t.push.check({drive(20)});
    ASSERT_EQ(t.sent.size(), 2u);
    // Growth is counted from the restored 0, so the text covers the whole rise and not just 8 →
    // 20.
    EXPECT_EQ(t.sent[1].english.body, "Reallocated sectors 0 → 20. Copy what matters while it still reads.");
}

TEST(DiskHealthPush, OwedNoticesGiveUpAfterADayAndANewerNoticeReplacesThem) {
    Ticks t;
    t.push.check({drive(0)});  // a new drive that is not ok
    ASSERT_EQ(t.sent.size(), 1u);
    t.answer(0, {"a"}, {"b"});  // owed to b
    t.seconds += 900;
    t.push.check({drive(0)});
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[1].to, std::vector<std::string>{"b"});
    t.seconds += 60;
    t.push.check({drive(8, DiskLevel::fail)});  // a newer notice: the owed one goes
    ASSERT_EQ(t.sent.size(), 3u);
    EXPECT_EQ(t.sent[2].english.body, "Reallocated sectors 0 → 8. Back it up now.");
    t.answer(1, {}, {"b"});  // the older retry's late answer changes nothing
    t.answer(2, {"b"}, {"a"});
    // 95 retries at 900 s steps end 85,500 s after the newer notice was first posted. The check
    // after the loop falls at 86,400 s, exactly one day, where the notice is given up.
    for (int tick = 0; tick < 24 * 4 - 1; ++tick) {  // retried every 900 s to a, which never answers
        t.seconds += 900;
        t.push.check({drive(8, DiskLevel::fail)});
        ASSERT_EQ(t.sent.back().to, std::vector<std::string>{"a"}) << tick;
        ASSERT_EQ(t.sent.back().english, t.sent[2].english);
        t.sent.back().completion({}, {"a"});
    }
    const std::size_t tries = t.sent.size();
    t.seconds += 900;
    t.push.check({drive(8, DiskLevel::fail)});
    EXPECT_EQ(t.sent.size(), tries);  // a day after the first try: dropped without a last try
}

TEST(DiskHealthPush, NothingIsSentWhenNoDeviceWantsDiskNoticesAndTheEventsAreSpent) {
    Ticks t;
    t.devices = {device("a")};
    t.devices[0].diskHealth = false;
    // A drive first seen at watch would normally post. With no device to take the notice the state
    // still moves on, so turning diskHealth on later does not bring old news.
    t.push.check({drive(8)});
    EXPECT_TRUE(t.sent.empty());
    t.devices[0].diskHealth = true;
    t.seconds += 60;
    t.push.check({drive(8)});
    EXPECT_TRUE(t.sent.empty());
}

TEST(DiskHealthPush, NoticeTextsInEachLanguage) {
    DiskVerdict pending = drive(0, DiskLevel::watch);
    pending.counts = {{Counter::reallocated, 0}, {Counter::pending, 3}};
    DiskVerdict mediaOnly = drive(0, DiskLevel::watch);
    mediaOnly.isSSD = true;
    mediaOnly.counts = {{Counter::media, 4}};
    DiskVerdict worn = drive(0, DiskLevel::watch);
    worn.isSSD = true;
    worn.counts = {};
    worn.wear = 91;
    DiskVerdict failing = drive(12, DiskLevel::fail);
    failing.smartFailed = true;
    const std::vector<DiskHealthEvent::Change> grew = {{Counter::reallocated, 0, 12}};
    // An event holds a verdict, the counters that grew and, for wear, the mark that was crossed:
    // the title says 90 % while the body gives the present 91 %. In the Hebrew strings the
    // invisible direction marks and isolates are part of the expected text; they keep the names
    // and 0 → 12 in order inside right-to-left text.
    const struct Case {
        DiskHealthEvent event;
        AppLanguage language;
        const char* title;
        const char* body;
    } cases[] = {
        {{pending, {}, std::nullopt}, AppLanguage::en, "Backup on Studio is worth a check",
         "Pending sectors: 3. Copy what matters while it still reads."},
        {{pending, {}, std::nullopt}, AppLanguage::ru, "Backup на Studio: стоит проверить",
         "Нестабильных секторов: 3. Скопируйте важное, пока диск читается."},
        {{mediaOnly, {{Counter::media, 1, 4}}, std::nullopt}, AppLanguage::en, "Backup on Studio is worth a check",
         "Media errors 1 → 4. It works, but its reserve is running out. Make sure your backup is recent."},
        {{worn, {}, 90}, AppLanguage::en, "Backup on Studio is 90 % worn",
         "Wear: 91 %. It works, but its reserve is running out. Make sure your backup is recent."},
        {{failing, grew, std::nullopt}, AppLanguage::ru, "Backup на Studio сообщает о сбое",
         "SMART: диск не прошёл самопроверку, переназначено секторов 0 → 12. Сделайте копию сейчас."},
        {{failing, grew, std::nullopt}, AppLanguage::he,
         "\u200F\u2068Backup\u2069 ב-\u2068Studio\u2069 מדווח על תקלה",
         "\u200FSMART: הדיסק נכשל בבדיקה העצמית, סקטורים שהוקצו מחדש \u20660 → 12\u2069. גבו אותו עכשיו."},
    };
    for (const Case& c : cases) {
        // True for the reallocated growth, false for media growth or none. The failing cases have
        // it true and still get the failure title, so the fail level outranks the growing-sectors
        // title.
        const bool sectors = std::any_of(c.event.grown.begin(), c.event.grown.end(),
                                         [](const auto& g) { return g.counter != Counter::media; });
        PushMessage m = DiskHealthPush::message(c.event, c.language, "Studio", sectors);
        EXPECT_EQ(m.kind, "diskhealth");
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.body, c.body);
    }
}

TEST(DiskHealthPush, TheCollapseKeyIsStableLowercaseAndSixteenLong) {
    const std::string key = DiskHealthPush::collapseKey("ssd:Samsung-123");
    EXPECT_EQ(key, DiskHealthPush::collapseKey("ssd:Samsung-123"));
    EXPECT_NE(key, DiskHealthPush::collapseKey("ssd:Samsung-124"));
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.substr(0, 2), "dh");
    for (char c : key.substr(2)) EXPECT_TRUE(c >= 'a' && c <= 'z') << key;
}

}  // namespace
}  // namespace diskHealthPushTest
