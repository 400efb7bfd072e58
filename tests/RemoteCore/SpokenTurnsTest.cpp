#include "RemoteCore/SpokenTurns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spokenTurnsTest {
namespace {

using Remote::SpokenTurns;

const SpokenTurns::Clock::time_point start{};

SpokenTurns::Spoken spoken(int fd, const std::string& from, int second = 0) {
    return {fd, start + std::chrono::seconds(second), from};
}

std::vector<int> drained(SpokenTurns& turns) {
    std::vector<int> order;
    while (std::optional<SpokenTurns::Spoken> next = turns.next()) order.push_back(next->fd);
    return order;
}

TEST(SpokenTurns, HandsOutOneSourceAfterAnotherEachOldestFirst) {
    SpokenTurns turns;
    for (int fd : {1, 2, 3}) turns.push(spoken(fd, "a"));
    turns.push(spoken(4, "b"));
    turns.push(spoken(5, "c"));
    EXPECT_EQ(turns.size(), 5u);
    // The one of "b" waits for one of "a", not for all three.
    EXPECT_EQ(drained(turns), (std::vector<int>{1, 4, 5, 2, 3}));
    EXPECT_TRUE(turns.empty());

    // A source that comes back after its last one went waits behind those still waiting.
    turns.push(spoken(6, "a"));
    turns.push(spoken(7, "b"));
    turns.push(spoken(8, "b"));
    EXPECT_EQ(turns.next()->fd, 6);
    turns.push(spoken(9, "a"));
    EXPECT_EQ(drained(turns), (std::vector<int>{7, 9, 8}));
}

TEST(SpokenTurns, TakesASourcesOldestAndThoseAcceptedBeforeAMomentOutOfTheTurns) {
    SpokenTurns turns;
    turns.push(spoken(1, "a", 0));
    turns.push(spoken(2, "a", 5));
    turns.push(spoken(3, "b", 1));
    turns.push(spoken(4, "c", 9));
    turns.push(spoken(5, "b", 7));

    EXPECT_EQ(turns.takeOldest("a")->fd, 1);
    EXPECT_FALSE(turns.takeOldest("d"));
    std::vector<int> late;
    for (const SpokenTurns::Spoken& s : turns.takeAcceptedBefore(start + std::chrono::seconds(6))) late.push_back(s.fd);
    std::sort(late.begin(), late.end());
    EXPECT_EQ(late, (std::vector<int>{2, 3}));
    EXPECT_EQ(turns.size(), 2u);
    // "a" has none left and is no longer anyone's turn.
    EXPECT_EQ(drained(turns), (std::vector<int>{5, 4}));
}

}  // namespace
}  // namespace spokenTurnsTest
