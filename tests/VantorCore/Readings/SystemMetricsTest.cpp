// The interval arithmetic of the system metrics, on made-up readings.
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace systemMetricsTest {
namespace {

const std::filesystem::path laptop = std::filesystem::path(TAVRIN_FIXTURES) / "host/laptop";

HostRoots laptopRoots() {
    HostRoots roots;
    roots.proc = laptop / "proc";
    roots.sys = laptop / "sys";
    roots.dev = laptop / "dev";
    roots.powerProfileState = laptop / "none";
    return roots;
}

using Cores = std::vector<SystemReading::Core>;

// Builds one reading from cumulative counters, so a test states two moments and the differences
// between them are what counts. The time is in seconds, and each core entry is busy ticks, total
// ticks and CPU number.
SystemReading reading(double time, std::uint64_t busy, std::uint64_t total, std::uint64_t user, std::uint64_t system,
                      Cores cores = {}, std::uint64_t swapOuts = 0) {
    SystemReading r;
    r.time = time;
    r.busyTicks = busy;
    r.totalTicks = total;
    r.userTicks = user;
    r.systemTicks = system;
    r.cores = std::move(cores);
    r.swapOuts = swapOuts;
    return r;
}

// Passes the fixture roots, so whatever is looked up through them comes from the fixture tree and
// not from the running machine. The clusters are given as performance cores first, efficiency
// cores second.
SystemMetrics between(const SystemReading& a, const SystemReading& b, CoreClusters clusters = {4, 0}) {
    return SystemMetrics::between(a, b, laptopRoots(), clusters);
}

// Between the readings 1000 ticks pass, 250 of them busy, 150 user and 100 system, hence 0.25,
// 0.15 and 0.10. Core 0 is busy for 200 of its 500 ticks and core 1 for 100 of 500. A quarter of 4
// cores in use leaves 3 free, and 600 pages over 2 seconds make 300 per second.
TEST(SystemMetricsCpu, SharesOfTheInterval) {
    auto m = between(reading(10, 100, 1000, 60, 40, {{50, 500, 0}, {50, 500, 1}}, 100),
                     reading(12, 350, 2000, 210, 140, {{250, 1000, 0}, {150, 1000, 1}}, 700));
    EXPECT_DOUBLE_EQ(m.cpu.usage, 0.25);
    EXPECT_DOUBLE_EQ(*m.cpu.user, 0.15);
    EXPECT_DOUBLE_EQ(*m.cpu.system, 0.10);
    EXPECT_EQ(m.cpu.cores, (std::vector<double>{0.4, 0.2}));
    EXPECT_EQ(m.cpu.logicalCores, 4);
    EXPECT_DOUBLE_EQ(m.cpu.freeCores, 3.0);
    EXPECT_DOUBLE_EQ(m.sampleSeconds, 2.0);
    EXPECT_DOUBLE_EQ(m.memory.swapOutsPerSecond, 300.0);  // pages, not bytes
    EXPECT_EQ(m.cpu.performanceCores, 4);
    EXPECT_EQ(m.cpu.efficiencyCores, 0);
}

// With no ticks there is nothing to divide by: usage and the per-core figures fall back to 0, but
// user and system stay absent, so a reader can tell "not measured" from "idle".
TEST(SystemMetricsCpu, NoTicksPassed) {
    auto m = between(reading(1, 100, 1000, 60, 40, {{50, 500, 0}, {50, 500, 1}}),
                     reading(2, 100, 1000, 60, 40, {{50, 500, 0}, {50, 500, 1}}));
    EXPECT_EQ(m.cpu.usage, 0.0);
    EXPECT_FALSE(m.cpu.user);
    EXPECT_FALSE(m.cpu.system);
    EXPECT_EQ(m.cpu.freeCores, m.cpu.logicalCores);
    EXPECT_EQ(m.cpu.cores, (std::vector<double>{0.0, 0.0}));
}

// Busy grows by 500 while the total grows by 100, a ratio of 5 that must come out as 1. The cap
// applies separately to usage, user, system and each core, and keeps the free cores from going
// below 0.
TEST(SystemMetricsCpu, BusyGrowingFasterThanTotalIsCappedAtOne) {
    auto m = between(reading(1, 0, 100, 0, 0, {{0, 100, 0}}), reading(2, 500, 200, 400, 300, {{500, 200, 0}}));
    EXPECT_EQ(m.cpu.usage, 1.0);
    EXPECT_EQ(m.cpu.user, 1.0);
    EXPECT_EQ(m.cpu.system, 1.0);
    EXPECT_EQ(m.cpu.cores, (std::vector<double>{1.0}));
    EXPECT_EQ(m.cpu.freeCores, 0.0);
}

TEST(SystemMetricsCpu, CountersGoingBackwardsGiveZeroNotNegativeOrHuge) {
    // Every cumulative counter of the later reading is below the earlier one, as after a
    // CPU went offline or a failed read gave zeros.
    auto m = between(reading(1, 5000, 9000, 3000, 2000, {{900, 1000, 0}, {100, 1000, 1}}, 800),
                     reading(4, 4000, 8000, 2500, 1500, {{800, 990, 0}, {150, 990, 1}}, 100));
    // The total fell by 1000, so this counts as no interval, and user and system are absent rather
    // than 0. Core 1 gained 50 busy ticks but its total fell by 10, so it gives 0 as well.
    EXPECT_EQ(m.cpu.usage, 0.0);
    EXPECT_FALSE(m.cpu.user);
    EXPECT_FALSE(m.cpu.system);
    EXPECT_EQ(m.cpu.freeCores, m.cpu.logicalCores);
    EXPECT_EQ(m.cpu.cores, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(m.memory.swapOutsPerSecond, 0.0);

    // Total ticks grew but busy ticks went back (iowait accounting moved ticks around):
    // no busy time, not a wrapped-around count.
    m = between(reading(1, 5000, 9000, 3000, 2000, {{900, 1000, 0}}), reading(2, 4990, 9100, 2990, 2000, {{890, 1100, 0}}));
    // Here 100 ticks did pass, so user and system are present with the value 0, unlike in the case
    // above.
    EXPECT_EQ(m.cpu.usage, 0.0);
    EXPECT_EQ(m.cpu.user, 0.0);
    EXPECT_EQ(m.cpu.system, 0.0);
    EXPECT_EQ(m.cpu.cores, (std::vector<double>{0.0}));
}

// Per-core shares pair the entries of the two readings, which only makes sense when both list the
// same CPUs. Otherwise the list is absent, and with it both cluster means, while the overall usage
// is still worked out from the summed ticks.
TEST(SystemMetricsCpu, PerCoreFiguresNeedTheSameCpus) {
    const Cores two = {{0, 10, 0}, {0, 10, 1}};
    const Cores three = {{10, 20, 0}, {10, 20, 1}, {10, 20, 2}};
    const Cores otherTwo = {{10, 20, 0}, {10, 20, 2}};  // CPU 1 went offline, CPU 2 came online
    struct Case {
        Cores before, after;
    };
    // A core added, no cores at all, cores gone in the later reading, and an equal number of cores
    // with different CPU numbers; comparing the sizes alone would let the last one through.
    const Case cases[] = {{two, three}, {{}, {}}, {two, {}}, {two, otherTwo}};
    for (const Case& c : cases) {
        // Both clusters have cores here, so a missing mean comes from the missing list and not
        // from an empty cluster.
        auto m = between(reading(1, 0, 10, 0, 0, c.before), reading(2, 10, 40, 5, 5, c.after), {2, 2});
        EXPECT_FALSE(m.cpu.cores);
        EXPECT_FALSE(m.cpu.efficiencyUsage());
        EXPECT_FALSE(m.cpu.performanceUsage());
        // 10 busy ticks out of 30.
        EXPECT_DOUBLE_EQ(m.cpu.usage, 1.0 / 3.0);
    }
}

// The elapsed time has a floor of one millisecond, which keeps the swap rate finite: 2 pages over
// 0.001 seconds make 2000 per second.
TEST(SystemMetricsCpu, ReadingsAtTheSameUptime) {
    auto m = between(reading(5, 0, 0, 0, 0, {}, 10), reading(5, 0, 0, 0, 0, {}, 12));
    EXPECT_EQ(m.sampleSeconds, 0.001);
    EXPECT_DOUBLE_EQ(m.memory.swapOutsPerSecond, 2000.0);

    m = between(reading(9, 0, 0, 0, 0), reading(5, 0, 0, 0, 0));  // the later one earlier
    EXPECT_EQ(m.sampleSeconds, 0.001);
    // A NaN time makes the difference NaN, and every ordering comparison with NaN is false, so the
    // floor has to catch this case too or the rate would be NaN.
    m = between(reading(std::nan(""), 0, 0, 0, 0), reading(5, 0, 0, 0, 0, {}, 1));
    EXPECT_EQ(m.sampleSeconds, 0.001);
    EXPECT_TRUE(std::isfinite(m.memory.swapOutsPerSecond));
}

TEST(SystemMetricsCpu, CoreUsageOfTwoLists) {
    // Core 0 is busy for 50 of 100 ticks. Core 1 did not move, and the total of core 2 fell from
    // 100 to 90, so both give 0 even though core 2 shows more busy ticks.
    EXPECT_EQ(SystemMetrics::coreUsage({{10, 100, 0}, {10, 100, 1}, {10, 100, 2}}, {{60, 200, 0}, {10, 100, 1}, {20, 90, 2}}),
              (std::vector<double>{0.5, 0.0, 0.0}));
}

TEST(SystemMetricsCpu, MeanUsageOfClusters) {
    SystemMetrics::CPU cpu;
    // Efficiency cores come first in the list. With 4 of them the first four entries average 1.0 /
    // 4 = 0.25 and the other six 3.0 / 6 = 0.5; all ten together average 0.4.
    cpu.cores = std::vector<double>{0.1, 0.2, 0.3, 0.4, 1.0, 1.0, 0.5, 0.5, 0.0, 0.0};
    cpu.efficiencyCores = 4;
    EXPECT_DOUBLE_EQ(*cpu.efficiencyUsage(), 0.25);
    EXPECT_DOUBLE_EQ(*cpu.performanceUsage(), 0.5);

    cpu.efficiencyCores = 0;
    EXPECT_FALSE(cpu.efficiencyUsage());
    EXPECT_DOUBLE_EQ(*cpu.performanceUsage(), 0.4);

    cpu.efficiencyCores = 10;  // no performance cores listed
    EXPECT_DOUBLE_EQ(*cpu.efficiencyUsage(), 0.4);
    EXPECT_FALSE(cpu.performanceUsage());

    cpu.efficiencyCores = 11;  // more efficiency cores than entries
    EXPECT_FALSE(cpu.efficiencyUsage());
    // A negative count leaves both means absent, because it gives no valid point at which to split
    // the list.
    cpu.efficiencyCores = -1;
    EXPECT_FALSE(cpu.efficiencyUsage());
    EXPECT_FALSE(cpu.performanceUsage());

    // The range includes its start and excludes its end. Empty, reversed, negative and overlong
    // ranges give no mean, while 4 to 6 averages entries 4 and 5.
    EXPECT_FALSE(cpu.meanUsage(3, 3));
    EXPECT_FALSE(cpu.meanUsage(4, 2));
    EXPECT_FALSE(cpu.meanUsage(-1, 2));
    EXPECT_FALSE(cpu.meanUsage(8, 11));
    EXPECT_DOUBLE_EQ(*cpu.meanUsage(4, 6), 1.0);
    cpu.cores.reset();
    EXPECT_FALSE(cpu.meanUsage(0, 1));
}

TEST(SystemMetricsVolumes, BootVolumeIsRootElseTheFirst) {
    SystemMetrics m;
    EXPECT_FALSE(m.bootVolume());
    m.volumes = {{"/data", "data", 10, 5}, {"/home", "home", 20, 5}};
    EXPECT_EQ(m.bootVolume()->path, "/data");
    // Added last on purpose: the root is found by its path, wherever it stands in the list.
    m.volumes.push_back({"/", "Root", 30, 5});
    EXPECT_EQ(m.bootVolume()->name, "Root");
}

TEST(SystemMetricsVolumes, ListsVolumesWithSpaceNamedAfterTheirMountPoint) {
    // Stands in for the question to the file system, so the sizes are fixed and each kind of
    // answer appears once.
    auto space = [](const std::filesystem::path& p) -> std::optional<Mounts::Space> {
        if (p == "/") return Mounts::Space{1000, 400};
        if (p == "/home") return Mounts::Space{1000, 400};                  // the same disk as "/"
        if (p == "/run/media/me/USB Stick") return Mounts::Space{64, -1};  // no free figure
        if (p == "/mnt/empty") return Mounts::Space{0, 0};                 // no capacity
        return std::nullopt;                                               // /data: cannot be asked
    };
    auto volumes = SystemMetrics::readVolumes(laptopRoots(), space);
    // Volumes with equal figures are both kept, an unknown free figure of -1 is stored as 0, and
    // mounts with no capacity or no answer are dropped.
    EXPECT_EQ(volumes, (std::vector<SystemMetrics::Volume>{{"/", "Fedora Root", 1000, 400},
                                                           {"/home", "home", 1000, 400},
                                                           {"/run/media/me/USB Stick", "USB Stick", 64, 0}}));

    // Without a mount table only "/" is examined; nothing says which device it is, so it
    // has no label.
    HostRoots bare = laptopRoots();
    bare.proc = laptop / "missing";
    EXPECT_EQ(SystemMetrics::readVolumes(bare, space), (std::vector<SystemMetrics::Volume>{{"/", "/", 1000, 400}}));
}

TEST(SystemMetricsVolumes, AMountTableWithoutRootExaminesTheProcessRoot) {
    // Inside a chroot the kernel lists only the mounts beneath the new root: "/" is not
    // among them, yet the process's own root is the boot volume, ahead of the others.
    auto space = [](const std::filesystem::path& p) -> std::optional<Mounts::Space> {
        if (p == "/") return Mounts::Space{1000, 400};
        if (p == "/home") return Mounts::Space{2000, 100};
        return std::nullopt;
    };
    HostRoots chroot = laptopRoots();
    chroot.proc = std::filesystem::path(TAVRIN_FIXTURES) / "host/chroot/proc";
    SystemMetrics m;
    m.volumes = SystemMetrics::readVolumes(chroot, space);
    EXPECT_EQ(m.volumes, (std::vector<SystemMetrics::Volume>{{"/", "/", 1000, 400}, {"/home", "home", 2000, 100}}));
    // An empty optional never equals a plain value, so this also checks that a boot volume was
    // found.
    EXPECT_EQ(m.bootVolume(), (SystemMetrics::Volume{"/", "/", 1000, 400}));

    // Nothing can be asked: no volume, so the boot volume is unknown.
    auto nothing = [](const std::filesystem::path&) -> std::optional<Mounts::Space> { return std::nullopt; };
    m.volumes = SystemMetrics::readVolumes(chroot, nothing);
    EXPECT_EQ(m.volumes, std::vector<SystemMetrics::Volume>{});
    EXPECT_FALSE(m.bootVolume());
}

}  // namespace

}  // namespace systemMetricsTest
