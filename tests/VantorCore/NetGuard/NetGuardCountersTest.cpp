/*
 * Runs the traffic counters against a made-up `proc` and `sys` tree, so that byte counts and
 * interface indexes can change between readings. The readings build on each other, as one counters
 * object remembers the indexes it saw before.
 */
#include "VantorCore/NetGuard/NetGuardCounters.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace netGuardCountersTest {
namespace {

namespace fs = std::filesystem;

struct Machine {
    TestFolder root;
    void traffic(const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>& links) {
        fs::create_directories(root / "proc/net");
        std::ofstream dev(root / "proc/net/dev");
        dev << "Inter-|   Receive                                                |  Transmit\n"
               " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";
        // Received bytes are the first column and sent bytes the ninth, as in the kernel's table.
        for (const auto& [name, in, out] : links)
            dev << "  " << name << ": " << in << " 1 0 0 0 0 0 0 " << out << " 1 0 0 0 0 0 0\n";
    }
    void index(const std::string& name, int value) {
        fs::create_directories(root / "sys/class/net" / name);
        std::ofstream(root / "sys/class/net" / name / "ifindex") << value << "\n";
    }
};

TEST(NetGuardCounters, SumsBothWaysIn32BitsAndLeavesARecreatedLinkOutOnce) {
    Machine m;
    m.index("wwan0", 4);
    m.index("eth0", 2);
    // `usb0` has no index file and is counted all the same.
    m.traffic({{"wwan0", 1000, 500}, {"eth0", 0xFFFFFFFFULL, 2}, {"usb0", 7, 3}});
    NetGuardCounters counters(m.root / "proc", m.root / "sys");
    using Counts = std::map<std::string, std::uint64_t>;
    // For `eth0`, 0xFFFFFFFF + 2 wraps in 32 bits to 1.
    EXPECT_EQ(counters.read(), (Counts{{"eth0", 1}, {"usb0", 10}, {"wwan0", 1500}}));

    // wwan0 is made again (index 9) and counts from zero: out of this reading only.
    m.index("wwan0", 9);
    m.traffic({{"wwan0", 10, 0}, {"eth0", 0xFFFFFFFFULL, 5}});
    EXPECT_EQ(counters.read(), (Counts{{"eth0", 4}}));
    m.traffic({{"wwan0", 30, 0}, {"eth0", 0xFFFFFFFFULL, 5}});
    EXPECT_EQ(counters.read(), (Counts{{"eth0", 4}, {"wwan0", 30}}));

    // Without the table the reading is empty, not an error.
    fs::remove(m.root / "proc/net/dev");
    EXPECT_TRUE(counters.read().empty());
}

}  // namespace
}  // namespace netGuardCountersTest
