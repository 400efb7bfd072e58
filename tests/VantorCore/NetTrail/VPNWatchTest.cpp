/*
 * Feeds a watch with successive readings of the tunnels and checks what it reports: tunnels that
 * came up, and drops with their time, length and likely cause. Each update is compared with the
 * sessions kept from earlier ones, which are keyed by tunnel name, so the calls in a test must
 * stay in order of time. A drop takes two updates, one that first misses the tunnel and one at
 * least eight seconds later that reports it. Time is passed in as a number of seconds, so no test
 * waits. The last test covers how a drop is stored as JSON.
 */
#include "VantorCore/NetTrail/VPNWatch.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vpnWatchTest {
namespace {

// Goes through a double so that fractions such as 600.5 are kept; the cast is needed because the
// clock's own duration may be coarser.
Date at(double seconds) {
    return Date{} + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(1'800'000'000.0 + seconds));
}

VPNTunnel tunnel(const std::string& name, std::uint64_t in = 0, std::uint64_t out = 0) { return {"utun" + name, name, in, out}; }

// The default underlay is the same each time, so readings built without one show a network that
// did not change; none() thus means that just the tunnels are gone.
VPNDetect::Reading reading(std::vector<VPNTunnel> tunnels, std::set<std::string> underlay = {"en0 192.168.1.1"}) {
    return {std::move(tunnels), std::move(underlay)};
}

VPNDetect::Reading none() { return reading({}); }

TEST(VPNWatchTest, TunnelsComingUpAreReportedOnceAfterTheFirstLook) {
    VPNWatch watch;
    // The first look is only a baseline: A and B were already up, so they are not news.
    EXPECT_TRUE(watch.update(reading({tunnel("A"), tunnel("B")}), {}, at(0)).up.empty());
    auto later = watch.update(reading({tunnel("A"), tunnel("B"), tunnel("C")}), {}, at(3));
    EXPECT_EQ(later.up, std::vector<std::string>{"C"});
    EXPECT_TRUE(watch.update(reading({tunnel("A"), tunnel("B"), tunnel("C")}), {}, at(6)).up.empty());
    EXPECT_EQ(watch.sessions.at("C").traffic.front().second, 0u);  // a new session starts from its own counters
}

TEST(VPNWatchTest, ShortAbsenceIsNoDropAndAnEightSecondOneIs) {
    VPNWatch watch;
    watch.update(reading({tunnel("A")}), {}, at(0));
    EXPECT_TRUE(watch.update(none(), {}, at(3)).drops.empty());
    EXPECT_TRUE(watch.update(reading({tunnel("A")}), {}, at(6)).drops.empty());
    EXPECT_EQ(watch.sessions.at("A").since, at(0));
    // Coming back clears the mark. Had it stayed at 3, the next absence would count from there and
    // the update at 10 would not start afresh.
    EXPECT_FALSE(watch.sessions.at("A").missingSince);

    EXPECT_TRUE(watch.update(none(), {}, at(10)).drops.empty());
    auto dropped = watch.update(none(), {}, at(18));
    ASSERT_EQ(dropped.drops.size(), 1u);
    // The drop is dated when the tunnel was first missed, at 10, not when it was confirmed at 18.
    // Its length is 10 - 0 = 10 seconds, without the eight seconds of waiting.
    EXPECT_EQ(dropped.drops[0].date, at(10));
    EXPECT_EQ(dropped.drops[0].lasted, 10.0);
    EXPECT_TRUE(watch.sessions.empty());
}

TEST(VPNWatchTest, DropsAcrossASleepCountFromTheSleep) {
    VPNWatch watch;
    watch.update(reading({tunnel("A")}), {}, at(0));
    watch.update(reading({tunnel("A")}), {}, at(30));
    watch.willSleep(at(40));
    watch.didWake(at(1000));
    watch.update(none(), {}, at(1020));
    auto result = watch.update(none(), {}, at(1028));
    ASSERT_EQ(result.drops.size(), 1u);
    EXPECT_EQ(result.drops[0].cause, VPNDrop::Cause::sleep);
    // The length runs to the announced sleep at 40, neither to the last reading at 30 nor to the
    // first miss at 1020.
    EXPECT_EQ(result.drops[0].lasted, 40.0);
    EXPECT_EQ(result.drops[0].sameLength, 0);
}

// Here no sleep is announced and it has to be inferred from the time between updates. With 61
// seconds the tunnel is taken to have lasted until the last reading before the gap, 3 seconds.
// Exactly 60 is still an ordinary pause, so the length is 3 + 60 = 63.
TEST(VPNWatchTest, AGapOfMoreThanSixtySecondsIsASleep) {
    for (double gap : {60.0, 61.0}) {
        VPNWatch watch;
        watch.update(reading({tunnel("A")}), {}, at(0));
        watch.update(reading({tunnel("A")}), {}, at(3));
        watch.update(none(), {}, at(3 + gap));
        auto result = watch.update(none(), {}, at(3 + gap + 8));
        ASSERT_EQ(result.drops.size(), 1u);
        EXPECT_EQ(result.drops[0].cause == VPNDrop::Cause::sleep, gap > 60) << gap;
        EXPECT_EQ(result.drops[0].lasted, gap > 60 ? 3.0 : 3 + gap) << gap;
    }
}

TEST(VPNWatchTest, CauseOfADrop) {
    struct Case {
        const char* what;
        std::optional<double> changeBeforeMissing;  // seconds before the tunnel goes missing
        std::set<std::string> underlayAtDrop;
        std::uint64_t bytesInWindow;  // carried over the tunnel's last 600 s
        VPNDrop::Cause cause;
    };
    const std::set<std::string> home = {"en0 192.168.1.1"};
    const std::vector<Case> cases = {
        {"underlay gone", std::nullopt, {}, 1'000'000, VPNDrop::Cause::network},
        {"underlay changed 30 s before", 30, {"en1 10.0.0.1"}, 1'000'000, VPNDrop::Cause::network},
        {"underlay changed 31 s before", 31, {"en1 10.0.0.1"}, 1'000'000, VPNDrop::Cause::unknown},
        {"49999 bytes in 600 s", std::nullopt, home, 49999, VPNDrop::Cause::quiet},
        {"50000 bytes in 600 s", std::nullopt, home, 50000, VPNDrop::Cause::unknown},
    };
    for (const Case& c : cases) {
        // Up at 0, seen every 30 s until 600 (the bytes carried at the last of them), missing
        // from 630, dropped at 640.
        VPNWatch watch;
        // Steps of 30 seconds stay below the sixty that would pass for a sleep. All the bytes
        // arrive at 600, well inside the window that ends at 630.
        for (double t = 0; t <= 600; t += 30) {
            std::uint64_t in = t == 600 ? c.bytesInWindow : 0;
            watch.update(reading({tunnel("A", in)}, home), {}, at(t));
        }
        // The extra reading repeats the byte count, so it shows a new underlay without adding
        // traffic. The time of the change is then set by hand to 600 or 599, to hit the 30-second
        // limit exactly and miss it by one.
        if (c.changeBeforeMissing) {
            watch.update(reading({tunnel("A", c.bytesInWindow)}, c.underlayAtDrop), {}, at(600.5));
            watch.networkChanged = at(630 - *c.changeBeforeMissing);
        }
        watch.update(reading({}, c.underlayAtDrop), {}, at(630));
        auto result = watch.update(reading({}, c.underlayAtDrop), {}, at(640));
        ASSERT_EQ(result.drops.size(), 1u) << c.what;
        EXPECT_EQ(result.drops[0].cause, c.cause) << c.what;
        EXPECT_EQ(result.drops[0].lasted, 630.0) << c.what;
        EXPECT_EQ(result.drops[0].date, at(630)) << c.what;
    }
}

TEST(VPNWatchTest, SameLengthCountsEarlierLongDropsOfTheSameTunnel) {
    auto earlier = [](const std::string& name, double lasted, VPNDrop::Cause cause = VPNDrop::Cause::unknown) {
        return VPNDrop{name, at(-100000), lasted, cause, 0, 0};
    };
    // Of these, 3600 and 3700 count as like the coming 3650. The drop of 1800 is too short, the
    // fourth was caused by sleep and the last belongs to another tunnel, which leaves 2.
    std::vector<VPNDrop> history = {earlier("A", 3600), earlier("A", 3700), earlier("A", 1800),
                                    earlier("A", 3650, VPNDrop::Cause::sleep), earlier("B", 3650)};
    VPNWatch watch;
    watch.update(reading({tunnel("A")}), history, at(0));
    // The steady traffic keeps the cause from being quiet. The last reading is at 3630, where the
    // counter is 3630000000, still below 2^32, so no wrap comes into it.
    for (double t = 30; t < 3650; t += 30) watch.update(reading({tunnel("A", 1'000'000 * static_cast<std::uint64_t>(t))}), history, at(t));
    watch.update(none(), history, at(3650));
    auto result = watch.update(none(), history, at(3658));
    ASSERT_EQ(result.drops.size(), 1u);
    EXPECT_EQ(result.drops[0].lasted, 3650.0);
    EXPECT_EQ(result.drops[0].sameLength, 2);
}

TEST(VPNWatchTest, CountersWrapAtThirtyTwoBitsAndRestartsCountNothing) {
    VPNWatch watch;
    watch.update(reading({tunnel("A", 0xFFFFFF00u, 10)}), {}, at(0));
    watch.update(reading({tunnel("A", 0x100000010ull, 10)}), {}, at(3));  // wrapped: 0x110 more
    // Each traffic entry holds the bytes added since the reading before, not a running total:
    // 0x100000010 - 0xFFFFFF00 = 0x110. The outgoing counter stands still and adds nothing.
    EXPECT_EQ(watch.sessions.at("A").traffic.back().second, 0x110u);
    watch.update(reading({tunnel("A", 5, 10)}), {}, at(6));  // started again from near zero
    // Taken as another wrap, the step from 0x10 to 5 would count as nearly 4 GiB; a restart has to
    // add nothing instead.
    EXPECT_EQ(watch.sessions.at("A").traffic.back().second, 0u);

    // Two tunnels of one name share a session; the later one's counters win.
    watch.update(reading({tunnel("A", 100, 10), tunnel("A", 7, 10)}), {}, at(9));
    EXPECT_EQ(watch.sessions.size(), 1u);
    EXPECT_EQ(watch.sessions.at("A").last.first, 7u);
}

TEST(VPNWatchTest, DropRecordAsStored) {
    VPNDrop drop{"Office", at(0), 3600, VPNDrop::Cause::quiet, 1234, 2};
    auto json = Json::toJson(std::vector<VPNDrop>{drop}, Json::Form::reference);
    ASSERT_TRUE(json);
    // Dates are stored as seconds since the start of 2001, which is 978307200 in Unix time:
    // 1800000000 - 978307200 = 821692800. A whole number still gets its ".0".
    EXPECT_EQ(*json, R"([{"cause":"quiet","date":821692800.0,"lasted":3600.0,"name":"Office","recentBytes":1234,"sameLength":2}])");
    EXPECT_EQ(Json::fromJson<std::vector<VPNDrop>>(*json, Json::Form::reference), std::vector<VPNDrop>{drop});
    // An unknown cause makes the whole record unreadable, and so does the missing sameLength
    // below; neither is filled in with a default.
    EXPECT_FALSE(Json::fromJson<VPNDrop>(R"({"cause":"bored","date":1,"lasted":1,"name":"x","recentBytes":1,"sameLength":0})",
                                         Json::Form::reference));
    EXPECT_FALSE(Json::fromJson<VPNDrop>(R"({"cause":"quiet","date":1,"lasted":1,"name":"x","recentBytes":1})",
                                         Json::Form::reference));
    // The id is made of the date as the JSON writes it and the name, so a change in how numbers
    // are printed would change the ids as well.
    EXPECT_EQ(drop.id(), "821692800.0 Office");
    drop.date += std::chrono::milliseconds(250);
    EXPECT_EQ(drop.id(), "821692800.25 Office");
    // A round figure whose shortest text would be written with an exponent.
    drop.date = at(820'000'000.0 - 821'692'800.0);
    EXPECT_EQ(drop.id(), "820000000.0 Office");
}

}  // namespace
}  // namespace vpnWatchTest
