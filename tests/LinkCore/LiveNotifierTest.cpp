/*
 * Drives LiveNotifier by three ways in: plan with hand-made registrations, withExtras as a plain
 * function of its arguments, and tick with the push store behind it. The notifier remembers what
 * it sent to each device, so the calls inside one case build on each other and their order and
 * seconds matter. Time comes from a lambda that reads a variable of the test, so nothing sleeps.
 * In the tick test the requests are captured and answered on the spot, and the outcome is read
 * back from the store.
 */
#include "PushStoreFixture.hpp"

#include "LinkCore/LiveNotifier.hpp"

#include <nlohmann/json.hpp>

namespace liveNotifierTest {
namespace {

using Event = LiveNotifier::Event;
using S = LiveProgressState;
const Date t0 = Clock::fromSecondsSince1970(1780574400);
// Goes through a double duration so that fractions of a second can be given; the cast cuts to the
// clock's own tick.
Date at(double seconds) { return t0 + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

// Ids come from the position, so the first item is s0 in every snapshot. Two snapshots with
// different texts therefore speak of the same session that changed, not of a new one.
LiveProgress progress(std::vector<std::pair<S, std::string>> items) {
    LiveProgress p;
    p.mac = "Studio";
    int i = 0;
    for (auto& [state, text] : items) {
        LiveProgressItem item;
        item.id = "s" + std::to_string(i++);
        item.title = "Session";
        item.state = state;
        item.text = text;
        item.since = t0;
        item.kind = "claude";
        p.items.push_back(item);
    }
    return p;
}

// `start` is the token that can start an activity, `token` the one of an activity already running;
// {} means the phone has not given it.
PushNotifier::Registration live(std::optional<std::string> start, std::optional<std::string> token,
                                std::string device = "d1") {
    RemotePushRegistration r;
    r.live = true;
    r.liveStart = std::move(start);
    r.liveToken = std::move(token);
    return {std::move(device), r};
}

// The clock lambda holds `this`, so a Planner must stay where it was made. Its own at() hides the
// free function, hence the qualified name inside the lambda.
struct Planner {
    double seconds = 0;
    LiveNotifier notifier{[] { return LiveProgress{}; },
                          {[this] { return liveNotifierTest::at(seconds); }, [] { return true; }, {}, {}}};
    // The events planned at `when` (seconds).
    std::vector<Event> at(double when, const LiveProgress& p, const std::vector<PushNotifier::Registration>& regs) {
        // Set before plan runs, because plan takes no time argument and reads it through the clock
        // lambda.
        seconds = when;
        std::vector<Event> events;
        for (const LiveNotifier::Action& a : notifier.plan(p, regs)) events.push_back(a.event);
        return events;
    }
};

using Events = std::vector<Event>;

TEST(LiveNotifier, AnActivityStartsWaitsForItsTokenThenFollowsChangesAtMostEveryFifteenSeconds) {
    Planner n;
    EXPECT_EQ(n.at(0, progress({{S::working, "a"}}), {live("start-1", {})}), Events{Event::start});
    EXPECT_EQ(n.at(10, progress({{S::working, "b"}}), {live("start-1", {})}), Events{});  // no token yet
    // The token has arrived, so the change held back since 10 s can go out.
    EXPECT_EQ(n.at(20, progress({{S::working, "c"}}), {live("start-1", "act-1")}), Events{Event::update});
    EXPECT_EQ(n.at(30, progress({{S::working, "d"}}), {live("start-1", "act-1")}), Events{});  // within 15 s
    // 35 - 20 = 15, so the limit itself is already enough; at 30 s only ten seconds had passed.
    EXPECT_EQ(n.at(35, progress({{S::working, "d"}}), {live("start-1", "act-1")}), Events{Event::update});
    EXPECT_EQ(n.at(40, progress({{S::waiting, "asks"}}), {live("start-1", "act-1")}), Events{Event::update});  // waiting: at once
    // Nothing has changed since the update at 40 s, and 1239 - 40 = 1199 is one second short of
    // the twenty minutes after which an unchanged activity is sent again.
    EXPECT_EQ(n.at(1239, progress({{S::waiting, "asks"}}), {live("start-1", "act-1")}), Events{});
    EXPECT_EQ(n.at(1240, progress({{S::waiting, "asks"}}), {live("start-1", "act-1")}), Events{Event::update});  // refresh
}

TEST(LiveNotifier, NoTokenWithinTenMinutesForgetsTheStartAndItIsSentAgain) {
    Planner n;
    EXPECT_EQ(n.at(0, progress({{S::working, "a"}}), {live("start-1", {})}), Events{Event::start});
    EXPECT_EQ(n.at(599, progress({{S::working, "a"}}), {live("start-1", {})}), Events{});
    // This call only drops the remembered start and plans nothing; the new start comes with the
    // next call.
    EXPECT_EQ(n.at(600, progress({{S::working, "a"}}), {live("start-1", {})}), Events{});  // forgotten
    EXPECT_EQ(n.at(610, progress({{S::working, "a"}}), {live("start-1", {})}), Events{Event::start});
}

TEST(LiveNotifier, ActivitiesEndWhenQuietEmptyOldOrSwitchedOff) {
    {
        Planner n;  // quiet for ten minutes
        n.at(0, progress({{S::working, "a"}}), {live({}, "act")});
        EXPECT_EQ(n.at(10, progress({{S::done, "a"}}), {live({}, "act")}), Events{});  // quiet from here
        // The change seen at 10 s was inside the fifteen seconds and goes out now. The quiet time
        // still counts from 10 s, not from this update, so the end is due at 10 + 600 = 610.
        EXPECT_EQ(n.at(20, progress({{S::done, "a"}}), {live({}, "act")}), Events{Event::update});
        EXPECT_EQ(n.at(609, progress({{S::done, "a"}}), {live({}, "act")}), Events{});
        EXPECT_EQ(n.at(610, progress({{S::done, "a"}}), {live({}, "act")}), Events{Event::end});
    }
    {
        Planner n;  // no items at all
        n.at(0, progress({{S::working, "a"}}), {live({}, "act")});
        // An empty list ends the activity at once, without the ten quiet minutes that finished
        // items get.
        EXPECT_EQ(n.at(10, progress({}), {live({}, "act")}), Events{Event::end});
    }
    {
        Planner n;  // seven hours, then a fresh start
        n.at(0, progress({{S::working, "a"}}), {live("start", "act")});
        // 7 x 3600 = 25200. The session is still working, so age alone ends the activity.
        EXPECT_EQ(n.at(25'200, progress({{S::working, "a"}}), {live("start", "act")}), Events{Event::end});
        EXPECT_EQ(n.at(25'210, progress({{S::working, "a"}}), {live("start", {})}), Events{Event::start});
    }
    {
        Planner n;  // live switched off: an end with a token, else forgotten
        // The first device has a running activity with a token; the second has only been sent a
        // start and never gave one.
        n.at(0, progress({{S::working, "a"}}), {live({}, "act"), live("st", {}, "d2")});
        PushNotifier::Registration off = live({}, "act");
        off.second.live = false;
        PushNotifier::Registration offQuiet = live("st", {}, "d2");
        offQuiet.second.live = false;
        // One event for two devices: the end needs a token to go to, and only the first has one.
        EXPECT_EQ(n.at(10, progress({{S::working, "b"}}), {off, offQuiet}), Events{Event::end});
    }
    {
        Planner n;  // unpaired: forgotten without an end
        n.at(0, progress({{S::working, "a"}}), {live({}, "act")});
        EXPECT_EQ(n.at(10, progress({{S::working, "b"}}), {}), Events{});
        // The device was forgotten, yet its token shows an activity still on the phone, so it gets
        // an update and not a second start.
        EXPECT_EQ(n.at(20, progress({{S::working, "c"}}), {live({}, "act")}), Events{Event::update});  // re-attached
    }
}

TEST(LiveNotifier, ExtrasNameTheLowestQuotaBelowTheThresholdAndTheQueueAndAScriptWhenNothingElseRuns) {
    // One window for each provider, so `left` is also its lowest quota.
    auto provider = [](std::string id, int left) {
        return AIQuota::Provider(id, {AIQuota::Window(AIQuota::Window::Kind::week, std::nullopt, left, at(3600))}, t0,
                                 std::nullopt, t0);
    };
    const std::vector<AIQuota::Provider> both = {provider("claude", 15), provider("codex", 15)};
    LiveProgress working = progress({{S::working, "a"}});
    std::optional<LiveProgressExtra> e = LiveNotifier::withExtras(working, both, 20, 0, {}, t0).extra;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->quotaName, "Claude");
    EXPECT_EQ(e->quotaLeft, 15);
    EXPECT_FALSE(e->queue);
    // The comparison is strict: 15 left is below 20, but not below a threshold of 15.
    EXPECT_FALSE(LiveNotifier::withExtras(working, both, 15, 0, {}, t0).extra);
    // The quota no longer counts here, and the queue alone is enough to make an extra.
    e = LiveNotifier::withExtras(working, both, 15, 2, {}, t0).extra;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->queue, 2);
    EXPECT_FALSE(e->quotaName);

    const std::vector<LiveNotifier::Activity> activities = {{"a1", true, std::nullopt, "Build", {}, t0},
                                                            {"a2", true, 40, "Upload", std::string("3 of 7"), t0}};
    // A working session keeps the scripts out.
    EXPECT_EQ(LiveNotifier::withExtras(working, {}, 20, 0, activities, t0).items.size(), 1u);
    // With the session done one script joins the list, not both: a2, which has a number, and not
    // a1, which has none.
    LiveProgress done = LiveNotifier::withExtras(progress({{S::done, "x"}}), {}, 20, 0, activities, t0);
    ASSERT_EQ(done.items.size(), 2u);
    EXPECT_EQ(done.items[1].id, "script:a2");
    // The script's 40 is carried as step 40 of 100.
    EXPECT_EQ(done.items[1].step, 40);
    EXPECT_EQ(done.items[1].steps, 100);
    EXPECT_EQ(done.items[1].kind, "script");
}

// Unlike plan, tick takes no registrations, so this test needs the store fixture.
class LiveNotifierTick : public PushStoreTest {};

TEST_F(LiveNotifierTick, RequestsAreSealedForTheDeviceAndTheRelaysAnswersClearSpentTokens) {
    Phone phone;
    pair({&phone});
    registerLive(phone, "start-1");
    std::vector<nlohmann::json> bodies;
    // Each request uses up the front answer; once the list is empty the answer is 200.
    std::vector<long> answers;
    LiveProgress current = progress({{S::working, "a"}});
    double seconds = 0;
    // The requests are answered before the posting call returns, so the store can be checked right
    // after tick().
    LiveNotifier notifier([&] { return current; },
                          {[&] { return at(seconds); }, {}, {},
                           [&](std::vector<PushNotifier::Request> requests, PushNotifier::Answered answered) {
                               for (std::size_t i = 0; i < requests.size(); ++i) {
                                   bodies.push_back(nlohmann::json::parse(requests[i].body));
                                   answered(i, answers.empty() ? 200 : answers.front());
                                   if (!answers.empty()) answers.erase(answers.begin());
                               }
                           }});
    notifier.tick();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].at("device"), "start-1");
    EXPECT_EQ(bodies[0].at("event"), "start");
    EXPECT_EQ(bodies[0].at("kind"), "live");
    EXPECT_EQ(bodies[0].at("waiting"), false);
    std::optional<LiveProgress> opened = openSealedLiveProgress(bodies[0].at("payload").get<std::string>(), phone.pushKey);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->items.size(), 1u);

    // The phone's token arrives; a 410 to the update drops it, and the next tick starts again.
    PushNotifier::update(phone.id(), [](RemotePushRegistration& reg) { reg.liveToken = "act-1"; });
    // Twenty seconds after the start and with a new text, so an update is due.
    seconds = 20;
    current = progress({{S::working, "b"}});
    answers = {410};
    notifier.tick();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].at("event"), "update");
    // Only the activity's token goes. The start token has to stay, or the next tick could not
    // start again.
    EXPECT_FALSE(PushNotifier::entries().at(0).second.liveToken);
    seconds = 30;
    notifier.tick();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[2].at("event"), "start");

    // An end takes the token out of push.json before it is sent.
    PushNotifier::update(phone.id(), [](RemotePushRegistration& reg) { reg.liveToken = "act-2"; });
    seconds = 40;
    current = progress({});
    notifier.tick();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[3].at("event"), "end");
    // The request carries its own copy of the token, so the end still finds the phone although the
    // store has lost it.
    EXPECT_EQ(bodies[3].at("device"), "act-2");
    EXPECT_FALSE(PushNotifier::entries().at(0).second.liveToken);
}

}  // namespace
}  // namespace liveNotifierTest
