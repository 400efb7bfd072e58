/*
 * Checks how a power history picks its leading measure, rates its coverage and projects energy,
 * and then how an outage record is read from JSON. One history object is refilled step by step, so
 * the later estimates rest on the 24-hour window set at the start.
 */
#include "RemoteCore/Wire/RemotePowerHistory.hpp"

#include <gtest/gtest.h>

namespace remotePowerHistoryTest {
namespace {

RemotePowerTotal total(std::string measure, double seconds, std::optional<double> averageW = std::nullopt) {
    return RemotePowerTotal{std::move(measure), 1, seconds, averageW, 10, false};
}

TEST(RemotePowerHistory, MainMeasureCoverageAndProjection) {
    RemotePowerHistory h;
    h.to = h.from + std::chrono::seconds(86'400);
    h.totals = {total("mac", 100), total("charger", 50)};
    ASSERT_TRUE(h.main());
    EXPECT_EQ(h.main()->measure, "charger");
    ASSERT_EQ(h.mainFirst().size(), 2u);
    EXPECT_EQ(h.mainFirst()[0].measure, "charger");
    EXPECT_EQ(h.mainFirst()[1].measure, "mac");
    h.totals = {total("ups", 0), total("other", 10)};
    EXPECT_FALSE(h.main());  // no sampled time, and a foreign word is never the main one
    EXPECT_EQ(h.mainFirst(), h.totals);

    // Coverage is capped at 1, as 7200 / 3600 would give 2, and zero elapsed time yields 0 instead
    // of a division by zero.
    h.covered = 7200;
    h.elapsed = 3600;
    EXPECT_EQ(h.coverage(), 1);
    h.elapsed = 0;
    EXPECT_EQ(h.coverage(), 0);

    // A quarter of the window must be sampled: 21,600 of 86,400 s is enough, 21,599 s is not. 50 W
    // over 24 hours makes 1.2 kWh, and without an average there is no estimate.
    h.elapsed = 40'000;
    EXPECT_FALSE(h.estimateKWh(total("mac", 21'599, 50)));
    EXPECT_DOUBLE_EQ(*h.estimateKWh(total("mac", 21'600, 50)), 1.2);
    EXPECT_FALSE(h.estimateKWh(total("mac", 21'600)));
    EXPECT_TRUE(PowerEstimate::hasEnough(10'800, 1, 43'200));  // 12 hours need 3
    EXPECT_FALSE(PowerEstimate::hasEnough(10'800, 0, 43'200));
}

TEST(RemotePowerHistory, OutagesNeedLastSeenOnly) {
    EXPECT_TRUE(Json::fromJson<RemotePowerOutage>(
        R"({"start":"2026-01-01T00:00:00Z","ups":"U","startPercent":90,"lowest":80,"lastSeen":"2026-01-01T00:10:00Z"})",
        Json::Form::wire));
    EXPECT_FALSE(Json::fromJson<RemotePowerOutage>(
        R"({"start":"2026-01-01T00:00:00Z","ups":"U","startPercent":90,"lowest":80})", Json::Form::wire));
}

}  // namespace
}  // namespace remotePowerHistoryTest
