// The keep-awake verdict for every mode, on mains and on battery, around a timed plan's end.

#include "VantorCore/Assistant/KeepAwake.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace keepAwakeTest {
namespace {

using namespace KeepAwake;
using std::chrono::seconds;

// Runs one table through verdict(): over outranks all else, then battery turns a hold into idle.
TEST(KeepAwake, VerdictsFollowTheModeAndThePower) {
    const Date t = Clock::fromSecondsSince1970(1'800'000'000);
    const Plan half = Plan::start(Mode::minutes30, t);
    // A timed plan stores its end when it starts, 1800 or 3600 seconds on; a queue plan has none
    // and ends by its condition instead.
    EXPECT_EQ(half.until, t + seconds(1800));
    EXPECT_EQ(Plan::start(Mode::hour, t).until, t + seconds(3600));
    EXPECT_EQ(Plan::start(Mode::queue, t), (Plan{Mode::queue, std::nullopt}));

    struct Case {
        Plan plan;
        bool queueBusy, vpnUp, onBattery;
        Date now;
        Verdict verdict;
    };
    // The end itself is already outside the plan: at 1799 seconds half still holds, at 1800 it is
    // over, even on battery where it was idle a second before. A timed mode without an end counts
    // as over, and so does off with an end 60 seconds ahead. Queue looks only at queueBusy and vpn
    // only at vpnUp; the other flag must not hold them.
    const Case cases[] = {
        {Plan{Mode::off, std::nullopt}, true, true, false, t, Verdict::over},
        {Plan{Mode::off, t + seconds(60)}, false, false, true, t, Verdict::over},
        {half, false, false, false, t + seconds(1799), Verdict::hold},
        {half, false, false, true, t + seconds(1799), Verdict::idle},
        {half, true, true, false, t + seconds(1800), Verdict::over},
        {half, false, false, true, t + seconds(1800), Verdict::over},
        {Plan{Mode::hour, std::nullopt}, true, true, false, t, Verdict::over},
        {Plan{Mode::queue, std::nullopt}, true, false, false, t, Verdict::hold},
        {Plan{Mode::queue, std::nullopt}, true, false, true, t, Verdict::idle},
        {Plan{Mode::queue, std::nullopt}, false, true, false, t + seconds(999999), Verdict::idle},
        {Plan{Mode::vpn, std::nullopt}, true, true, false, t, Verdict::hold},
        {Plan{Mode::vpn, std::nullopt}, true, false, false, t, Verdict::idle},
        {Plan{Mode::vpn, std::nullopt}, false, true, true, t, Verdict::idle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdict(c.plan, c.queueBusy, c.vpnUp, c.onBattery, c.now), c.verdict)
            << rawValue(c.plan.mode) << " busy " << c.queueBusy << " vpn " << c.vpnUp << " battery " << c.onBattery;
}

TEST(KeepAwake, ModesTravelAsTheirNames) {
    const char* names[] = {"off", "minutes30", "hour", "queue", "vpn"};
    // The loop is bounded by allModes, so names needs one entry for each mode, in the same order.
    for (std::size_t i = 0; i < allModes.size(); ++i) {
        EXPECT_EQ(rawValue(allModes[i]), names[i]);
        EXPECT_EQ(modeFrom(names[i]), allModes[i]);
    }
    // The lookup is exact: a capital, a trailing blank or an unknown number of minutes gives no
    // mode.
    for (const char* other : {"", "Off", "minutes60", "hour "}) EXPECT_FALSE(modeFrom(other)) << other;
}

}  // namespace
}  // namespace keepAwakeTest
