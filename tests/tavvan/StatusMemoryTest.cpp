// The tool server's memory of status.json: it answers what the file holds now, never a
// file it read before, however quickly the file is replaced.

#include "tavvan/StatusMemory.hpp"

#include "StatusFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace statusMemoryTest {
namespace {

TEST(StatusMemory, AnswersTheFileAsItIsNowHoweverQuicklyItIsReplaced) {
    tavvan::StatusMemory memory;
    // Replaced at once by documents of the same size: each answer is the latest file, the
    // same file answered alike twice.
    for (int slots = 2; slots < 9; ++slots) {
        tavvantest::freshStatus(slots);
        EXPECT_EQ(memory.current().assessment.admissionSlots, slots);
        EXPECT_EQ(memory.current().assessment.admissionSlots, slots);
    }
    // One too old to answer from is measured anew and written back, as without the memory.
    VantorSnapshot old = tavvantest::freshSnapshot(5);
    old.metrics.timestamp = Clock::now() - std::chrono::seconds(60);
    VantorStore::saveStatus(old);
    const VantorSnapshot measured = memory.current();
    EXPECT_LT(Clock::secondsBetween(measured.metrics.timestamp, Clock::now()), 30);
    // status.json keeps whole seconds.
    EXPECT_LT(std::abs(Clock::secondsBetween(memory.current().metrics.timestamp, measured.metrics.timestamp)), 1.0);
}

}  // namespace
}  // namespace statusMemoryTest
