#include "VantorCore/Updates/VersionOrder.hpp"

#include <gtest/gtest.h>

namespace versionOrderTest {
namespace {

struct Case {
    const char* a;
    const char* b;
    bool newer;
};

TEST(VersionOrder, ComparesNumberByNumberWithMissingNumbersAsZero) {
    const Case cases[] = {
        {"1.10", "1.9", true},   {"1.9", "1.10", false},   {"1.0", "1", false},     {"1", "1.0", false},
        {"1.0.1", "1", true},    {"", "1", false},         {"2", "beta", false},    {"2.0b3", "2.0.2", true},
        {"2.0b3", "2.0.3", false}, {"v1..10", "1.9", true}, {"1.2", "1.2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AppUpdates::isNewer(c.a, c.b), c.newer) << c.a << " against " << c.b;
}

TEST(VersionOrder, ReadsNumbersLeniently) {
    EXPECT_EQ(AppUpdates::versionNumbers("2.0b3"), (std::vector<std::int64_t>{2, 0, 3}));
    EXPECT_EQ(AppUpdates::versionNumbers("v1..10"), (std::vector<std::int64_t>{1, 10}));
    // Ten digits: only the first nine are read.
    EXPECT_EQ(AppUpdates::versionNumbers("1234567890"), (std::vector<std::int64_t>{123456789}));
    // Numeric characters that are not ASCII digits join a piece that then does not read.
    EXPECT_EQ(AppUpdates::versionNumbers("1.\u0663.2"), (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace versionOrderTest
