/*
 * Checks that a line of exactly three unsigned numbers parses into its second, as queued
 * nanoseconds, and its third, as the run count. Live readings around a sleep must then move
 * forward.
 */
#include "Platform/ThreadSchedule.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ThreadSchedule, ReadsTheQueuedTimeAndTheRuns) {
    using ThreadSchedule::Counts;
    EXPECT_EQ(ThreadSchedule::parse("11379962 14834323 9\n"), (Counts{14834323ns, 9}));
    EXPECT_EQ(ThreadSchedule::parse("0 0 0"), (Counts{0ns, 0}));
    for (const char* bad : {"", "1 2\n", "1 2 x\n", "1 -2 3\n", "1 2 3 4\n", "a b c\n"}) {
        EXPECT_EQ(ThreadSchedule::parse(bad), std::nullopt) << bad;
    }
}

TEST(ThreadSchedule, AThreadThatSleptWasPutOnAProcessorAgain) {
    const ThreadSchedule::Reader reader;
    if (!reader.readable()) GTEST_SKIP() << "this kernel keeps no scheduler statistics";
    const std::optional<ThreadSchedule::Counts> before = reader.read();
    ASSERT_TRUE(before);
    std::this_thread::sleep_for(1ms);
    const std::optional<ThreadSchedule::Counts> after = reader.read();
    ASSERT_TRUE(after);
    // Waking from the sleep takes another run, so this must grow; the queued time may stay equal.
    EXPECT_GT(after->runs, before->runs);
    EXPECT_GE(after->queued, before->queued);
}

}  // namespace
