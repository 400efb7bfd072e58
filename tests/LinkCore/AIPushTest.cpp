/*
 * Feeds AIPush made-up sessions, quota readings, queue records, scripts and builds at chosen
 * times, and checks which notices come out, what they say and which devices want them. Times are
 * offsets from a fixed noon handed in with each call, so nothing waits for a real clock. An AIPush
 * remembers what it has told, so the calls within a test are steps of one story and their order
 * matters. The last test opens the same memory file with new objects to see what survives.
 */
#include "LinkCore/AIPush.hpp"

#include "TestFolder.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <set>

namespace aiPushTest {
namespace {

const Date noon = Clock::fromSecondsSince1970(1780574400);  // 2026-06-04 12:00 UTC
// Negative seconds lie before noon: at(-900) is 11:45.
Date at(double seconds) { return noon + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

struct Fixture {
    // Declared before `push`, whose initializer takes its file path from it.
    TestFolder store;
    AIPush push{store / "ai-push.json", [] { return std::string("Studio"); }};
};

// Keeps the order and the duplicates, so one comparison checks how many notices came and in which
// sequence.
std::vector<std::string> kinds(const std::vector<AIPush::Notice>& notices) {
    std::vector<std::string> out;
    for (const AIPush::Notice& n : notices) out.push_back(n.kind);
    return out;
}

// `since` marks the start of the state's spell; the same id with another `since` is a new spell.
LiveProgressItem claude(std::string id, LiveProgressState state, Date since, std::string kind = "claude") {
    LiveProgressItem item;
    item.id = std::move(id);
    item.title = "Fix the parser";
    item.state = state;
    item.since = since;
    item.kind = std::move(kind);
    return item;
}

TEST(AIPush, AWaitingSessionIsToldOncePerSpellAndAFinishedOneOnlyWhenSeenActive) {
    Fixture f;
    using S = LiveProgressState;
    // The first string of each pair is the key that `blocked` refers to, not the session's own id.
    auto sessions = [&](std::vector<std::pair<std::string, LiveProgressItem>> items, std::set<std::string> blocked,
                        double now) { return kinds(f.push.sessions(items, blocked, at(now))); };
    // A wait is told from its 20th second: 19 is silent, 20 is told, and 80 is silent again
    // because this spell has been told.
    EXPECT_TRUE(sessions({{"p1", claude("a", S::waiting, at(0))}}, {}, 19).empty());
    EXPECT_EQ(sessions({{"p1", claude("a", S::waiting, at(0))}}, {}, 20), std::vector<std::string>{"session"});
    EXPECT_TRUE(sessions({{"p1", claude("a", S::waiting, at(0))}}, {}, 80).empty());
    // The wait now starts at 100, so it is a new spell and is told when it too is 20 s old.
    EXPECT_EQ(sessions({{"p1", claude("a", S::waiting, at(100))}}, {}, 120), std::vector<std::string>{"session"});
    // Blocked in the multiplexer: no "session", but the end is told.
    EXPECT_TRUE(sessions({{"p2", claude("b", S::waiting, at(0))}}, {"p2"}, 200).empty());
    // "b" was seen waiting, though blocked, and that is enough for its end to be told. An end
    // counts up to 299 s after `since`; the next case shows 300 is too late.
    EXPECT_EQ(sessions({{"p2", claude("b", S::done, at(0))}}, {}, 299), std::vector<std::string>{"sessiondone"});
    // Seen working, done 300 s after its start: too old.
    sessions({{"p3", claude("c", S::working, at(0))}}, {}, 10);
    EXPECT_TRUE(sessions({{"p3", claude("c", S::done, at(0))}}, {}, 300).empty());
    // First seen already done, and items of other kinds: nothing.
    EXPECT_TRUE(sessions({{"p4", claude("d", S::done, at(0))}}, {}, 30).empty());
    EXPECT_TRUE(sessions({{"p5", claude("e", S::waiting, at(0), "quillo")}}, {}, 60).empty());
    EXPECT_TRUE(f.push.state().waiting.count("a") == 0);  // pruned: "a" was not handed in

    PushMessage m = AIPush::sessionMessage(AppLanguage::en, [] {
        LiveProgressItem i = claude("a", LiveProgressState::waiting, at(0));
        // 100 characters go in and 80 come out, and the text below loses the blank space around
        // it.
        i.title = std::string(100, 't');
        i.text = "  \n Approve the migration? \n";
        return i;
    }(), "Studio", false);
    EXPECT_EQ(m.title, "Claude Code waits for you");
    EXPECT_EQ(m.body, std::string(80, 't') + " · on Studio\nApprove the migration?");
    // The right-to-left mark comes first because the title opens with Latin letters, which would
    // otherwise set the direction of the whole line.
    EXPECT_EQ(AIPush::sessionMessage(AppLanguage::he, claude("a", S::done, at(0)), "Studio", true).title,
              "\u200FClaude Code סיים");
}

// One weekly window with `remaining` in percent, resetting a day after noon.
AIQuota::Provider provider(int remaining, std::optional<Date> readAt, std::optional<std::string> error = {}) {
    return AIQuota::Provider("claude", {AIQuota::Window(AIQuota::Window::Kind::week, std::nullopt, remaining, at(86400))},
                             readAt, std::move(error), readAt);
}

TEST(AIPush, QuotaIsToldLowOnceAndBackOnlyWithAMarginAndANewerGoodReading) {
    Fixture f;
    // With a threshold of 20, 19 is told as low and the drop to 10 is not told again. 24 is above
    // the threshold but still silent; 25 counts as back, a margin of 5. Before that, 25 is refused
    // twice: once for a reading older than the low one, once for a reading that carries an error.
    const struct Step {
        int remaining;
        double readAt;
        std::optional<std::string> error;
        std::vector<std::string> told;
    } steps[] = {
        {19, 0, {}, {"quota"}}, {10, 60, {}, {}},     {24, 120, {}, {}},
        {25, -10, {}, {}},  // a reading older than the mark
        {25, 180, "timed out", {}},  {25, 240, {}, {"quotaback"}}, {30, 300, {}, {}},
    };
    double now = 0;
    for (const Step& s : steps) {
        // Each step is a minute after the last, whatever the age of its reading, so only `readAt`
        // can make the fourth row stale.
        now += 60;
        EXPECT_EQ(kinds(f.push.quota({provider(s.remaining, at(s.readAt), s.error)}, 20, at(now))), s.told)
            << s.remaining << " " << s.readAt;
    }
    // Without a reset time the body has to say that it could not be read.
    const AIQuota::Window noReset(AIQuota::Window::Kind::fiveHour, std::nullopt, 12);
    EXPECT_EQ(AIPush::quotaMessage(AppLanguage::en, noReset, "Claude", "UTC").title,
              "Claude: 12% of the 5 hours left");
    EXPECT_EQ(AIPush::quotaMessage(AppLanguage::ru, noReset, "Claude", "UTC").body,
              "Когда сброс, Mac прочитать не смог.");
    const AIQuota::Window resets(AIQuota::Window::Kind::week, std::nullopt, 12, at(86400));
    const std::string body = AIPush::quotaMessage(AppLanguage::en, resets, "Claude", "UTC").body;
    // rfind() from position 0 is a test for the beginning. The reset is a day after Thursday noon,
    // hence "Fri"; the hour is looked for separately, leaving the wording between them free.
    EXPECT_EQ(body.rfind("Resets Fri", 0), 0u) << body;
    EXPECT_NE(body.find("12:00"), std::string::npos) << body;
}

// The id comes from the end time, so two calls with the same `ended` describe the same job.
QueueRecord record(QueueRecord::Result result, double ended, std::optional<std::int32_t> status = {}) {
    QueueRecord r;
    r.id = std::to_string(ended);
    r.label = "tests";
    r.started = at(ended - 120);
    r.ended = at(ended);
    r.result = result;
    r.status = status;
    return r;
}

TEST(AIPush, FailedJobsAreToldAndTheEndOfABusySpellCountsWhatRan) {
    Fixture f;
    using R = QueueRecord::Result;
    EXPECT_TRUE(f.push.queue({record(R::failed, -10)}, 0, at(0)).empty());  // the first call reports no history
    // The first call only sets the mark to its own time; later calls report what ended after it.
    EXPECT_EQ(f.push.state().queueSeen, at(0));
    // The failed and the timed-out job each get a notice, and both count as failed in the summary.
    // The finished one is only counted and the removed one is not counted at all: "Done: 1,
    // failed: 2."
    std::vector<AIPush::Notice> notices =
        f.push.queue({record(R::failed, 10, 1), record(R::done, 20), record(R::timedOut, 30), record(R::removed, 40)},
                     0, at(60));
    EXPECT_EQ(kinds(notices), (std::vector<std::string>{"job", "job", "queuedone"}));
    EXPECT_EQ(notices[0].message(AppLanguage::en).title, "AI job failed on Studio");
    EXPECT_EQ(notices[0].message(AppLanguage::en).body, "tests: exit code 1");
    EXPECT_EQ(notices[1].message(AppLanguage::ru).body, "tests: остановлена по лимиту времени");
    EXPECT_EQ(notices[2].message(AppLanguage::en).body, "Done: 1, failed: 2.");
    // The count is back at zero, so the next spell starts afresh.
    EXPECT_EQ(f.push.state().busyDone, 0);

    // A spell with only a removed job sends nothing; one still busy waits for its end.
    EXPECT_TRUE(f.push.queue({record(R::removed, 100)}, 0, at(200)).empty());
    // The 1 says that work is still queued or running, so the spell stays open and its summary is
    // held back.
    EXPECT_TRUE(f.push.queue({record(R::done, 300)}, 1, at(310)).empty());
    // The same record is handed in again now that nothing is left; the summary says 1, so it was
    // not counted twice.
    notices = f.push.queue({record(R::done, 300)}, 0, at(320));
    ASSERT_EQ(kinds(notices), std::vector<std::string>{"queuedone"});
    EXPECT_EQ(notices[0].message(AppLanguage::en).body, "Done: 1.");
}

TEST(AIPush, ScriptsBuildsAndViewersAreToldOncePerChange) {
    Fixture f;
    using S = AIPush::Script::State;
    EXPECT_TRUE(f.push.scripts({{"s1", S::running, "deploy", std::nullopt, at(0)}}, at(0)).empty());
    std::vector<AIPush::Notice> done = f.push.scripts({{"s1", S::done, "deploy", "all green", at(10)}}, at(20));
    ASSERT_EQ(kinds(done), std::vector<std::string>{"script"});
    RemotePushRegistration wantsDone;
    wantsDone.aiDone = true;
    EXPECT_TRUE(done[0].wants(wantsDone));
    EXPECT_EQ(done[0].message(AppLanguage::en).body, "deploy\nall green");
    // The same end handed in again is not a change.
    EXPECT_TRUE(f.push.scripts({{"s1", S::done, "deploy", "all green", at(10)}}, at(30)).empty());

    TestFlightWatch w;
    w.bundleID = "com.example.app";
    w.name = "Example";
    w.state = TestFlightWatch::State::processing;
    EXPECT_TRUE(f.push.builds({w}, at(0)).empty());
    w.state = TestFlightWatch::State::ready;
    w.ended = at(-900);
    EXPECT_TRUE(f.push.builds({w}, at(0)).empty());  // too old, but remembered
    EXPECT_EQ(f.push.state().builds.at("com.example.app"), "ready");
    w.state = TestFlightWatch::State::failed;
    // The limit for a build's end is 900 s: at that age it was remembered without a notice, and at
    // 899 s the change from ready to failed is told.
    w.ended = at(-899);
    w.version = "2.1";
    w.build = "57";
    std::vector<AIPush::Notice> build = f.push.builds({w}, at(0));
    ASSERT_EQ(build.size(), 1u);
    EXPECT_EQ(build[0].message(AppLanguage::en).body, "Example 2.1 (57)");

    std::vector<AIPush::Notice> screen = f.push.screen("Anna's phone", std::string("t-anna"), at(0));
    ASSERT_EQ(screen.size(), 1u);
    RemotePushRegistration anna, other;
    anna.token = "t-anna";
    anna.screenViewed = other.screenViewed = true;
    other.token = "t-other";
    // The device that is watching is left out by its token; the others with the preference on are
    // told.
    EXPECT_FALSE(screen[0].wants(anna));
    EXPECT_TRUE(screen[0].wants(other));
    EXPECT_EQ(screen[0].message(AppLanguage::ru).body, "С подключённого устройства «Anna's phone».");
    EXPECT_TRUE(f.push.screen("Anna's phone", std::nullopt, at(599)).empty());
    // The ten minutes run from the notice at 0. The silent call at 599 did not restart them, or
    // this one would be silent too.
    EXPECT_EQ(f.push.screen("Anna's phone", std::nullopt, at(600)).size(), 1u);
}

TEST(AIPush, TheMemoryOutlivesTheObjectAndAPartialFileStartsEmpty) {
    TestFolder store;
    {
        // The block ends this object before the next one reads the file.
        AIPush push(store / "ai-push.json", [] { return std::string("Studio"); });
        push.quota({provider(5, at(0))}, 20, at(0));
    }
    AIPush again(store / "ai-push.json", [] { return std::string("Studio"); });
    EXPECT_EQ(again.state().low.count("claude"), 1u);
    // The low mark came back from the file, so the same low reading is not told a second time.
    EXPECT_TRUE(again.quota({provider(5, at(0))}, 20, at(60)).empty());

    // Valid JSON with fields missing: the expected result is an empty state, not one filled in
    // halfway.
    ASSERT_TRUE(Files::writeAtomically(store / "ai-push.json", "{\"waiting\":{},\"active\":{}}"));
    AIPush partial(store / "ai-push.json", [] { return std::string("Studio"); });
    EXPECT_EQ(partial.state(), AIPush::State{});

    // A file that does not decode is set aside before the next write, not overwritten.
    ASSERT_TRUE(Files::writeAtomically(store / "ai-push.json", "{\"low\":"));
    AIPush broken(store / "ai-push.json", [] { return std::string("Studio"); });
    EXPECT_EQ(broken.state(), AIPush::State{});
    broken.quota({provider(5, at(0))}, 20, at(0));
    // The partial file above was set aside too.
    std::set<std::string> aside;
    // Collects contents instead of names, so neither the rest of the file name nor the folder's
    // order matters. The test itself overwrote the partial file, so its text can be here only if
    // opening it had already set it aside.
    for (const auto& item : std::filesystem::directory_iterator(store.path()))
        if (item.path().filename().string().rfind("ai-push.json.bad-", 0) == 0)
            aside.insert(Files::read(item.path()).value_or(""));
    EXPECT_EQ(aside, (std::set<std::string>{"{\"waiting\":{},\"active\":{}}", "{\"low\":"}));
    // `broken` is still alive here, so its mark was written during quota() and not on destruction.
    EXPECT_EQ(AIPush(store / "ai-push.json", [] { return std::string("Studio"); }).state().low.count("claude"), 1u);
}

}  // namespace
}  // namespace aiPushTest
