// System readings and metrics taken from fixture trees and from this machine.
#include "VantorCore/Readings/SystemMetrics.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace systemMetricsHostTest {
namespace {

const std::filesystem::path fixtures = std::filesystem::path(TAVRIN_FIXTURES) / "host";
// The meminfo figures below are in kB, which the kernel counts as 1024 bytes.
constexpr std::uint64_t kB = 1024;

// Redirects the host paths into one tree, so a test sees just the files placed there. The power
// profile file gets its own root because it lies outside proc, sys and dev.
HostRoots rootsOf(const std::filesystem::path& tree) {
    HostRoots roots;
    roots.proc = tree / "proc";
    roots.sys = tree / "sys";
    roots.dev = tree / "dev";
    roots.powerProfileState = tree / "var/lib/power-profiles-daemon/state.ini";
    return roots;
}

// Replaces any earlier content, which lets a test write the same file twice to simulate a later
// state. The temporary stream closes at the end of its statement, so the text is on disk before
// the next read.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(SystemMetricsHost, LaptopFixture) {
    HostRoots roots = rootsOf(fixtures / "laptop");
    SystemReading before = SystemReading::read(roots, {});
    // A copy differs from the first reading solely in what is edited below: 50 swap-outs over 2 s
    // make the expected 25 per second.
    SystemReading after = before;
    after.time = before.time + 2;
    after.swapOuts = before.swapOuts + 50;
    SystemMetrics m = SystemMetrics::between(before, after, roots, CoreClusters{4, 0});

    const SystemMetrics::Memory& mem = m.memory;
    EXPECT_EQ(mem.totalBytes, 16384000 * kB);                     // MemTotal
    EXPECT_EQ(mem.appBytes, (6000000 + 400000) * kB);             // AnonPages + Shmem
    EXPECT_EQ(mem.wiredBytes, (20000 + 150000 + 30000 + 70000) * kB);  // Unevictable + SUnreclaim + KernelStack + PageTables
    EXPECT_EQ(mem.compressedBytes, 50000 * kB);                   // Zswap
    // The 400,000 kB of shared memory are taken out here because appBytes already holds them.
    EXPECT_EQ(mem.cachedBytes, (5000000 + 100000 + 300000 - 400000) * kB);
    // App 6,400,000, wired 270,000 and compressed 50,000 add up to this; the cache is not counted
    // as used.
    EXPECT_EQ(mem.usedBytes, 6720000 * kB);
    EXPECT_EQ(mem.availableBytes, (16384000 - 6720000) * kB);
    EXPECT_EQ(mem.swapTotalBytes, 8000000 * kB);
    EXPECT_EQ(mem.swapUsedBytes, 1000000 * kB);
    EXPECT_EQ(mem.pressure, "warning");  // some avg10 12.5, full avg10 3
    EXPECT_DOUBLE_EQ(mem.swapOutsPerSecond, 25.0);

    EXPECT_EQ(before.swapOuts, 1500u);
    EXPECT_EQ(m.cpu.logicalCores, 4);
    EXPECT_EQ(m.cpu.loadAverage1m, 1.5);
    EXPECT_EQ(m.cpu.loadAverage5m, 2.25);
    EXPECT_EQ(m.cpu.loadAverage15m, 3.0);
    EXPECT_EQ(m.thermalState, "fair");
    EXPECT_FALSE(m.lowPowerMode);
    ASSERT_TRUE(m.bootVolume());  // "/" exists on every machine the tests run on
    EXPECT_EQ(m.bootVolume()->path, "/");
    EXPECT_EQ(m.bootVolume()->name, "Fedora Root");
}

TEST(SystemMetricsHost, HybridFixtureWithoutPressureInformation) {
    HostRoots roots = rootsOf(fixtures / "hybrid");
    HostStats::CoreKinds kinds = HostStats::readCoreKinds(roots.sys);
    // Levels from the fixture's CPU kinds are fitted to its 6 online processors, leaving 4
    // performance and 2 efficiency cores.
    CoreClusters clusters = CoreClusters::from(CoreClusters::levels(kinds), HostStats::activeProcessorCount(roots.sys));
    EXPECT_EQ(clusters, (CoreClusters{4, 2}));

    // The efficiency list decides the order of the cores. Pass the same kinds here and to the
    // clusters, since between() receives readings and clusters separately.
    SystemReading r = SystemReading::read(roots, kinds.efficiency);
    std::vector<int> order;
    for (const auto& c : r.cores) order.push_back(c.cpu);
    EXPECT_EQ(order, (std::vector<int>{4, 5, 0, 1, 2, 3}));  // efficiency cores first
    EXPECT_EQ(r.busyTicks, 900u);
    EXPECT_EQ(r.totalTicks, 6900u);

    // Comparing a reading with itself leaves no elapsed ticks, so usage has to come out as 0.0 and
    // not as a division by zero.
    SystemMetrics m = SystemMetrics::between(r, r, roots, clusters);
    EXPECT_EQ(m.memory.pressure, "critical");  // MemAvailable is 4 % of MemTotal
    EXPECT_EQ(m.memory.compressedBytes, 0u);   // no zswap
    EXPECT_EQ(m.memory.cachedBytes, 0u);       // shared memory above the page cache
    EXPECT_EQ(m.memory.usedBytes, 7700000 * kB);
    EXPECT_EQ(m.memory.swapTotalBytes, 0u);
    EXPECT_EQ(m.thermalState, "unknown");      // no thermal zones
    EXPECT_TRUE(m.lowPowerMode);               // the power-profiles daemon is on "power-saver"
    EXPECT_EQ(m.cpu.efficiencyCores, 2);
    ASSERT_TRUE(m.cpu.cores);
    EXPECT_EQ(m.cpu.cores->size(), 6u);
    EXPECT_EQ(m.cpu.efficiencyUsage(), 0.0);
}

TEST(SystemMetricsHost, PressureFromStallInformationElseAvailableMemory) {
    HostStats::MemoryCounts counts;
    // Marks the counts as successfully read; the fields set below are then taken at face value.
    counts.failed = false;
    // With a total of 1000, available memory reads in tenths of a percent: below 50 is critical,
    // 50 to 99 is a warning, and from 100 it is normal.
    counts.memTotal = 1000;
    struct Case {
        std::optional<HostStats::MemoryPressure> psi;
        std::optional<std::uint64_t> available;
        std::string pressure;
    };
    const Case cases[] = {
        {HostStats::MemoryPressure{0, 0}, 10, "normal"},  // stall information wins over available memory
        {HostStats::MemoryPressure{9.99, 9.99}, 10, "normal"},
        {HostStats::MemoryPressure{10, 0}, 900, "warning"},
        {HostStats::MemoryPressure{50, 10}, 900, "critical"},
        {std::nullopt, 49, "critical"},
        {std::nullopt, 50, "warning"},
        {std::nullopt, 99, "warning"},
        {std::nullopt, 100, "normal"},
        {std::nullopt, std::nullopt, "normal"},
    };
    for (const Case& c : cases) {
        // The same counts are reused, so each case must overwrite the available value, also with
        // an empty one.
        counts.memAvailable = c.available;
        // Stall information takes priority: at 0 and 0 the result is normal although just 1 % is
        // available, and at 10 and 0 it is a warning with 90 % available.
        EXPECT_EQ(SystemMetrics::pressureFrom(c.psi, counts), c.pressure)
            << (c.psi ? c.psi->someAvg10 : -1) << " " << c.available.value_or(0);
    }
    HostStats::MemoryCounts failed;
    // Counts left at their defaults give no ground for alarm, so the answer is normal.
    EXPECT_EQ(SystemMetrics::pressureFrom(std::nullopt, failed), "normal");
}

TEST(SystemMetricsHost, MemoryCappedAtTotalAndUnreadableMemory) {
    HostStats::MemoryCounts counts;
    counts.failed = false;
    counts.memTotal = 1000;
    counts.anonPages = 700;
    counts.unevictable = 200;
    counts.zswap = 300;
    counts.swapTotal = 10;
    counts.swapFree = 20;  // more free than total: none used, not a wrapped count
    // Parts of 700, 200 and 300 add up to 1200, more than the total. Used memory is capped at
    // 1000, which also keeps the unsigned available figure at 0 instead of wrapping.
    SystemMetrics::Memory m = SystemMetrics::memoryFrom(counts, 1000);
    EXPECT_EQ(m.usedBytes, 1000u);
    EXPECT_EQ(m.availableBytes, 0u);
    EXPECT_EQ(m.swapUsedBytes, 0u);

    // When the counts hold nothing, the second argument supplies the total, and the whole of it is
    // reported as available.
    m = SystemMetrics::memoryFrom(HostStats::MemoryCounts{}, 4096);
    EXPECT_EQ(m.totalBytes, 4096u);
    EXPECT_EQ(m.availableBytes, 4096u);
    EXPECT_EQ(m.usedBytes + m.appBytes + m.wiredBytes + m.compressedBytes + m.cachedBytes, 0u);
    EXPECT_EQ(m.swapTotalBytes + m.swapUsedBytes, 0u);
}

TEST(SystemMetricsHost, CpuTableGoingBackwardsBetweenTwoReads) {
    TestFolder folder;
    HostRoots roots = rootsOf(folder.path());
    write(folder / "proc/stat",
          "cpu  300 0 100 1000 100 0 0 0 0 0\n"
          "cpu0 150 0 50 500 60 0 0 0 0 0\n"
          "cpu1 150 0 50 500 40 0 0 0 0 0\n");
    SystemReading before = SystemReading::read(roots, {});
    // cpu0's iowait dropped by more than it gained; the sums went back too.
    write(folder / "proc/stat",
          "cpu  310 0 100 1000 40 0 0 0 0 0\n"
          "cpu0 160 0 50 500 0 0 0 0 0 0\n"
          "cpu1 150 0 50 540 40 0 0 0 0 0\n");
    SystemReading after = SystemReading::read(roots, {});
    // The all-CPU total falls from 1500 to 1450 ticks although busy time rises from 400 to 410.
    // Tick counts are unsigned, so a plain subtraction would wrap. For cpu0 the total falls from
    // 760 to 710; cpu1 gains 40 ticks, all idle.
    SystemMetrics m = SystemMetrics::between(before, after, roots, CoreClusters{2, 0});
    EXPECT_EQ(m.cpu.usage, 0.0);
    // The user share is left empty here, while the overall usage falls back to 0.
    EXPECT_FALSE(m.cpu.user);
    ASSERT_TRUE(m.cpu.cores);
    EXPECT_EQ(*m.cpu.cores, (std::vector<double>{0.0, 0.0}));
    // At zero usage the full number of cores counts as free.
    EXPECT_EQ(m.cpu.freeCores, m.cpu.logicalCores);
    // The tree holds nothing but proc/stat, so pressure and thermal state show their defaults for
    // missing files.
    EXPECT_EQ(m.memory.pressure, "normal");
    EXPECT_EQ(m.thermalState, "unknown");
}

TEST(SystemMetricsHost, ReadingWithoutTheAllCpuLineSumsTheCpus) {
    TestFolder folder;
    write(folder / "proc/stat", "cpu0 10 1 5 100 2 1 1 1\ncpu1 20 2 6 200 3 0 0 0\n");
    SystemReading r = SystemReading::read(rootsOf(folder.path()), {1});
    // User time includes nice: 10 + 1 + 20 + 2.
    EXPECT_EQ(r.userTicks, 33u);
    // System time includes irq and softirq: 5 + 1 + 1 for cpu0 and 6 for cpu1. The one steal tick
    // belongs to neither share, yet it is busy time: 33 + 13 + 1 is 47.
    EXPECT_EQ(r.systemTicks, 13u);
    EXPECT_EQ(r.busyTicks, 47u);  // user, nice, system, irq, softirq and steal
    EXPECT_EQ(r.totalTicks, 352u);
    // Each core holds busy ticks, total ticks and CPU number. CPU 1 leads because it was passed as
    // an efficiency core; cpu0 has 19 busy ticks of 121.
    EXPECT_EQ(r.cores, (std::vector<SystemReading::Core>{{28, 231, 1}, {19, 121, 0}}));
    EXPECT_EQ(r.swapOuts, 0u);

    // A missing tree yields zeros and an empty core list, not an error.
    SystemReading none = SystemReading::read(rootsOf(folder / "missing"), {});
    EXPECT_EQ(none.totalTicks, 0u);
    EXPECT_TRUE(none.cores.empty());
}

TEST(SystemMetricsHost, AChrootsBootVolumeIsTheRootWithItsRealSpace) {
    // The mount table of a chroot lists no "/"; the boot volume is this process's root.
    SystemMetrics m;
    m.volumes = SystemMetrics::readVolumes(rootsOf(fixtures / "chroot"));
    std::optional<SystemMetrics::Volume> boot = m.bootVolume();
    std::optional<Mounts::Space> root = Mounts::space("/");
    // Both must be present before they are dereferenced below.
    ASSERT_TRUE(boot && root);
    EXPECT_EQ(boot->path, "/");
    EXPECT_EQ(boot->totalBytes, root->totalBytes);
    EXPECT_GT(boot->freeBytes, 0);
    // Other programs write to the disk between the two reads.
    EXPECT_NEAR(static_cast<double>(boot->freeBytes), static_cast<double>(root->freeBytes), 1 << 30);

    // A table that lists "/" but not as a volume (read-only here) keeps it out: its space
    // says nothing about room for the owner's files.
    TestFolder tree;
    // The root is mounted ro, and the second entry is the proc pseudo file system. Neither
    // qualifies as a volume, so the list must be empty.
    write(tree.path() / "proc/self/mountinfo",
          "22 1 259:2 / / ro,relatime - ext4 /dev/nvme0n1p2 ro\n"
          "23 22 0:21 / /proc rw,nosuid - proc proc rw\n");
    EXPECT_EQ(SystemMetrics::readVolumes(rootsOf(tree.path())), std::vector<SystemMetrics::Volume>{});
}

TEST(SystemMetricsHost, ThisMachine) {
    SystemReading before = SystemReading::now();
    // Gives the counters time to move and keeps the interval above the 0.1 s expected below, with
    // some margin.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SystemReading after = SystemReading::now();
    // Without roots and clusters as arguments, the figures come from this machine, so the checks
    // below test bounds and relations more than fixed values.
    SystemMetrics m = SystemMetrics::between(before, after);

    auto meminfo = HostStats::readMemoryCounts("/proc");
    // The total does not change between reads, so it can be compared exactly, unlike the used
    // figure.
    ASSERT_FALSE(meminfo.failed);
    EXPECT_EQ(m.memory.totalBytes, meminfo.memTotal);
    EXPECT_LE(m.memory.usedBytes, m.memory.totalBytes);
    EXPECT_EQ(m.memory.availableBytes, m.memory.totalBytes - m.memory.usedBytes);
    EXPECT_LE(m.memory.swapUsedBytes, m.memory.swapTotalBytes);
    EXPECT_GE(m.memory.swapOutsPerSecond, 0.0);
    EXPECT_TRUE(m.memory.pressure == "normal" || m.memory.pressure == "warning" || m.memory.pressure == "critical");

    EXPECT_GE(m.sampleSeconds, 0.1);
    EXPECT_GE(m.cpu.usage, 0.0);
    EXPECT_LE(m.cpu.usage, 1.0);
    EXPECT_GE(m.cpu.logicalCores, 1);
    EXPECT_GE(m.cpu.freeCores, 0.0);
    EXPECT_LE(m.cpu.freeCores, m.cpu.logicalCores);
    EXPECT_GE(m.cpu.performanceCores, 1);
    // The sum is compared with the shared cluster value, which ties the metrics to the same core
    // split.
    EXPECT_EQ(m.cpu.performanceCores + m.cpu.efficiencyCores, CoreClusters::current().performance + CoreClusters::current().efficiency);
    ASSERT_TRUE(m.cpu.cores);
    EXPECT_EQ(m.cpu.cores->size(), after.cores.size());
    for (double c : *m.cpu.cores) {
        EXPECT_GE(c, 0.0);
        EXPECT_LE(c, 1.0);
    }
    ASSERT_TRUE(m.cpu.loadAverage15m);
    for (double l : {m.cpu.loadAverage1m, m.cpu.loadAverage5m, *m.cpu.loadAverage15m}) {
        EXPECT_TRUE(std::isfinite(l));
        EXPECT_GE(l, 0.0);
    }
    const std::vector<std::string> states = {"nominal", "fair", "serious", "critical", "unknown"};
    // The word unknown is allowed, since a machine may have no thermal zones.
    EXPECT_NE(std::find(states.begin(), states.end(), m.thermalState), states.end());
    for (const auto& v : m.volumes) {
        // Volumes without any space are not expected in the list, and free space may not exceed
        // the total.
        EXPECT_GT(v.totalBytes, 0);
        EXPECT_GE(v.freeBytes, 0);
        EXPECT_LE(v.freeBytes, v.totalBytes);
        EXPECT_FALSE(v.name.empty());
    }
    // The whole record can be stored.
    EXPECT_TRUE(Json::toJson(m, Json::Form::store));
}

}  // namespace

}  // namespace systemMetricsHostTest
