#include "VantorCore/Queue/QueueTickets.hpp"

#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace simAdmissionTest {
using namespace queuetest;

namespace {

namespace fs = std::filesystem;

// Where there is no xcrun, the checked health is unavailable, which holds no simulator
// job back: an ordinary and a simulator job are admitted alike, and the owner's cap on
// simulator jobs still applies.
TEST(SimAdmission, WithoutXcrunSimulatorJobsAreAdmittedLikeOthers) {
    const fs::path store = fs::temp_directory_path() / ("sim-admission-" + std::to_string(::getpid()));
    fs::remove_all(store);
    SimHealth::Probing probing;
    probing.directory = store;
    probing.probe = [](const std::vector<std::string>& arguments, double timeout) {
        return SimHealth::probe(arguments, timeout, "");
    };
    const Date now = at(base);
    SimHealth checked = SimHealth::check({}, true, [&] { return now; }, probing);
    ASSERT_EQ(checked.state, SimHealth::State::unavailable);
    std::optional<SimHealth> stored = SimHealth::load(store);
    ASSERT_TRUE(stored.has_value());
    const bool simulatorsDown = stored->believedDown(now);
    EXPECT_FALSE(simulatorsDown);

    QueueTicket ordinary = waiting("A", 20);
    QueueTicket simulator = waiting("S", 10);
    simulator.needs = std::vector<std::string>{"simulator"};
    QueueTicket runningSimulator = running("R", 300);
    runningSimulator.needs = simulator.needs;
    auto admitted = [&](const std::vector<QueueTicket>& tickets, std::int64_t cap) {
        return JobQueue::admit(tickets, 4, false, now, {}, simulatorsDown, cap, true, 0, std::nullopt, "load").local;
    };
    // The head of the line is admitted whether it needs simulators or not.
    EXPECT_EQ(admitted({ordinary}, 0), (std::vector<std::string>{"A"}));
    EXPECT_EQ(admitted({simulator}, 0), (std::vector<std::string>{"S"}));
    EXPECT_EQ(admitted({runningSimulator, simulator}, 2), (std::vector<std::string>{"S"}));
    // The owner's cap still holds simulator jobs back.
    EXPECT_TRUE(admitted({runningSimulator, simulator}, 1).empty());
    fs::remove_all(store);
}

}  // namespace

}  // namespace simAdmissionTest
