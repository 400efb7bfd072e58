// The tool server's memory of status.json: it answers what the file holds now, never a
// file it read before, however quickly the file is replaced.

#include "tavvan/StatusMemory.hpp"

#include "StatusFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace statusMemoryTest {
namespace {

// Waits until status.json was last changed `age` ago, by the clock file times are told by.
void waitUntilSettled(std::chrono::milliseconds age) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st {};
        ASSERT_EQ(::stat(VantorStore::statusFile().c_str(), &st), 0);
        const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
        if (std::chrono::system_clock::now() - changed > age) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "status.json never settled";
}

TEST(StatusMemory, AnswersTheFileAsItIsNowHoweverQuicklyItIsReplaced) {
    tavvan::StatusMemory memory;
    // Replaced at once, with documents of the same size: each answer is the latest file.
    for (int slots = 2; slots < 9; ++slots) {
        tavvantest::freshStatus(slots);
        EXPECT_EQ(memory.current().assessment.admissionSlots, slots);
        EXPECT_EQ(memory.current().assessment.admissionSlots, slots);
    }
    // A file that has settled is kept, and still gives way to the next one.
    tavvantest::freshStatus(3);
    waitUntilSettled(std::chrono::milliseconds(200));
    EXPECT_EQ(memory.current().assessment.admissionSlots, 3);
    EXPECT_EQ(memory.current().assessment.admissionSlots, 3);
    tavvantest::freshStatus(4);
    EXPECT_EQ(memory.current().assessment.admissionSlots, 4);
    // One too old to answer from is measured anew, as without the memory.
    VantorSnapshot old = tavvantest::freshSnapshot(5);
    old.metrics.timestamp = Clock::now() - std::chrono::seconds(60);
    VantorStore::saveStatus(old);
    waitUntilSettled(std::chrono::milliseconds(200));
    EXPECT_LT(Clock::secondsBetween(memory.current().metrics.timestamp, Clock::now()), 30);
}

}  // namespace
}  // namespace statusMemoryTest
