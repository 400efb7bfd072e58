/*
 * Checks the readers of the host's figures against two fixture trees, laid out like parts of a
 * real root, and against small texts and folders written on the spot. The read functions take the
 * folder to look in, so the machine running the tests matters only where a fallback is asked for;
 * the parse functions take the text itself. Many of the checks are on missing or damaged input,
 * which has to show as an empty result or a failed mark.
 */
#include "Platform/HostStats.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace hostStatsTest {
namespace {

const std::filesystem::path laptop = std::filesystem::path(TAVRIN_FIXTURES) / "host/laptop";
const std::filesystem::path hybrid = std::filesystem::path(TAVRIN_FIXTURES) / "host/hybrid";
// The "kB" of /proc/meminfo is 1024 bytes.
constexpr std::uint64_t kB = 1024;

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is in the file when
    // the next call reads it.
    std::ofstream(file) << text;
}

TEST(HostStatsCpu, ReadsTheAllCpuLineAndEachOnlineCpu) {
    HostStats::CpuStat stat = HostStats::readCpuStat(laptop / "proc");
    ASSERT_TRUE(stat.all);
    EXPECT_EQ(*stat.all, (HostStats::CpuTicks{4000, 100, 1000, 20000, 500, 50, 50, 0}));
    ASSERT_EQ(stat.cpus.size(), 4u);
    EXPECT_EQ(stat.cpus[1], (HostStats::CpuLine{1, {1000, 25, 250, 5000, 125, 12, 13, 0}}));
    EXPECT_EQ(stat.cpus[3].cpu, 3);
    EXPECT_EQ(stat.bootTime, std::optional<std::uint64_t>(1765853641));
}

TEST(HostStatsCpu, KeepsShortLinesAndSkipsDamagedOnes) {
    HostStats::CpuStat stat = HostStats::parseCpuStat(
        "cpu  1 2 3 4\n"
        "cpu0 1 2 3 4\n"
        "cpu1 1 2 x 4\n"   // not a number
        "cpu2 1 2 3\n"     // too few columns
        "cpux 1 2 3 4 5\n" // not a processor number
        "cpu7 9 8 7 6 5 4 3 2 1 0\n");
    ASSERT_TRUE(stat.all);
    EXPECT_EQ(*stat.all, (HostStats::CpuTicks{1, 2, 3, 4, 0, 0, 0, 0}));
    ASSERT_EQ(stat.cpus.size(), 2u);
    EXPECT_EQ(stat.cpus[0].cpu, 0);
    // Only the first eight columns are kept: the 1 and 0 at the end of the cpu7 line are dropped.
    // A line of four columns is still accepted, with zeros for the rest.
    EXPECT_EQ(stat.cpus[1], (HostStats::CpuLine{7, {9, 8, 7, 6, 5, 4, 3, 2}}));
    EXPECT_FALSE(stat.bootTime);
    EXPECT_EQ(HostStats::parseCpuStat("btime 1700000000\n").bootTime, std::optional<std::uint64_t>(1700000000));
    EXPECT_FALSE(HostStats::parseCpuStat("btime soon\n").bootTime);
}

TEST(HostStatsCpu, MissingTableIsEmpty) {
    TestFolder folder;
    HostStats::CpuStat stat = HostStats::readCpuStat(folder.path());
    EXPECT_FALSE(stat.all);
    EXPECT_TRUE(stat.cpus.empty());
}

TEST(HostStatsCpu, CpuLists) {
    struct Case {
        std::string text;
        std::optional<std::vector<int>> list;
    };
    // Results come out sorted and without repeats, so "5,0-1,1" gives 0, 1, 5. An empty text is a
    // valid list of no processors, unlike the nullopt of a malformed one. One bad part spoils the
    // whole list, and the last case has a range end too large for an int.
    const Case cases[] = {
        {"0-3\n", std::vector<int>{0, 1, 2, 3}},
        {"0,2,4-5", std::vector<int>{0, 2, 4, 5}},
        {"5,0-1,1", std::vector<int>{0, 1, 5}},
        {"7", std::vector<int>{7}},
        {"", std::vector<int>{}},
        {"3-1", std::nullopt},
        {"0-", std::nullopt},
        {"a", std::nullopt},
        {"0,,1", std::nullopt},
        {"0-99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(HostStats::parseCpuList(c.text), c.list) << c.text;
}

TEST(HostStatsCpu, OnlineCountAndCoreKinds) {
    EXPECT_EQ(HostStats::onlineCpuCount(laptop / "sys"), 4);
    EXPECT_EQ(HostStats::onlineCpuCount(hybrid / "sys"), 6);
    EXPECT_EQ(HostStats::activeProcessorCount(laptop / "sys"), 4);

    // The laptop tree yields no core kinds, so the default value comes back; in the hybrid tree
    // the six online processors split into 4 and 5 and the remaining four.
    EXPECT_EQ(HostStats::readCoreKinds(laptop / "sys"), HostStats::CoreKinds{});
    HostStats::CoreKinds kinds = HostStats::readCoreKinds(hybrid / "sys");
    EXPECT_EQ(kinds.efficiency, (std::vector<int>{4, 5}));
    EXPECT_EQ(kinds.performance, (std::vector<int>{0, 1, 2, 3}));

    // Without the online list the C library's count stands in, never below one.
    TestFolder folder;
    EXPECT_FALSE(HostStats::onlineCpuCount(folder.path()));
    EXPECT_GE(HostStats::activeProcessorCount(folder.path()), 1);
}

TEST(HostStatsMemory, ReadsTheFiguresInBytes) {
    HostStats::MemoryCounts m = HostStats::readMemoryCounts(laptop / "proc");
    ASSERT_FALSE(m.failed);
    EXPECT_EQ(m.memTotal, 16384000 * kB);
    EXPECT_EQ(m.memAvailable, 8000000 * kB);
    EXPECT_EQ(m.anonPages, 6000000 * kB);
    EXPECT_EQ(m.shmem, 400000 * kB);
    EXPECT_EQ(m.unevictable, 20000 * kB);
    EXPECT_EQ(m.sUnreclaim, 150000 * kB);
    EXPECT_EQ(m.kernelStack, 30000 * kB);
    EXPECT_EQ(m.pageTables, 70000 * kB);
    EXPECT_EQ(m.zswap, 50000 * kB);
    EXPECT_EQ(m.cached, 5000000 * kB);
    EXPECT_EQ(m.buffers, 100000 * kB);
    EXPECT_EQ(m.sReclaimable, 300000 * kB);
    EXPECT_EQ(m.swapTotal, 8000000 * kB);
    EXPECT_EQ(m.swapFree, 7000000 * kB);
    EXPECT_EQ(HostStats::physicalMemory(laptop / "proc"), 16384000 * kB);

    // Without Zswap the compressed figure is 0; without MemTotal the read failed.
    EXPECT_EQ(HostStats::readMemoryCounts(hybrid / "proc").zswap, 0u);
    EXPECT_TRUE(HostStats::parseMemInfo("MemFree: 10 kB\n").failed);
    TestFolder folder;
    EXPECT_TRUE(HostStats::readMemoryCounts(folder.path()).failed);
    // An empty folder has no meminfo, yet the total is above 0, so physicalMemory() has to get it
    // from somewhere other than the folder given.
    EXPECT_GT(HostStats::physicalMemory(folder.path()), 0u);
}

TEST(HostStatsMemory, SwapOutsLoadAndPressure) {
    EXPECT_EQ(HostStats::readSwapOuts(laptop / "proc"), 1500u);

    auto load = HostStats::readLoadAverages(laptop / "proc");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->oneMinute, 1.5);
    EXPECT_EQ(load->fiveMinutes, 2.25);
    EXPECT_EQ(load->fifteenMinutes, 3.0);

    auto pressure = HostStats::readMemoryPressure(laptop / "proc");
    ASSERT_TRUE(pressure);
    EXPECT_EQ(pressure->someAvg10, 12.5);
    EXPECT_EQ(pressure->fullAvg10, 3.0);
    EXPECT_FALSE(HostStats::readMemoryPressure(hybrid / "proc"));

    TestFolder folder;
    EXPECT_FALSE(HostStats::readSwapOuts(folder.path()));
    EXPECT_FALSE(HostStats::readLoadAverages(folder.path()));
    // Ordinary number parsing accepts nan, inf and negative values, so these have to be turned
    // away on their own; the last text has too few columns.
    for (const char* bad : {"nan 1 2 1/2 3\n", "1 inf 2 1/2 3\n", "-1 1 1 1/2 3\n", "1 2\n"}) {
        write(folder / "loadavg", bad);
        EXPECT_FALSE(HostStats::readLoadAverages(folder.path())) << bad;
    }
    EXPECT_FALSE(HostStats::parseMemoryPressure("full avg10=1.00\n"));
    EXPECT_FALSE(HostStats::parseMemoryPressure("some avg10=nan avg60=0\n"));
}

TEST(HostStatsPower, LowPowerModeFromTheFirmwareProfileElseTheDaemon) {
    HostRoots roots;
    roots.sys = laptop / "sys";  // "balanced"
    roots.powerProfileState = hybrid / "var/lib/power-profiles-daemon/state.ini";
    EXPECT_FALSE(HostStats::lowPowerMode(roots));  // the firmware's profile decides where there is one

    roots.sys = hybrid / "sys";  // no firmware profile; the daemon says "power-saver"
    EXPECT_TRUE(HostStats::lowPowerMode(roots));

    TestFolder folder;
    roots.powerProfileState = folder / "state.ini";
    // state.ini doesn't exist yet; with no profile from either source the mode counts as off.
    EXPECT_FALSE(HostStats::lowPowerMode(roots));
    // A Profile key counts only in the [State] section; the power-saver under [Other] must not
    // turn the mode on.
    write(folder / "state.ini", "[Other]\nProfile=power-saver\n[State]\nProfile=balanced\n");
    EXPECT_FALSE(HostStats::lowPowerMode(roots));

    roots.sys = folder / "sys";
    write(folder / "sys/firmware/acpi/platform_profile", "low-power\n");
    // The daemon's file still says balanced, so true can only come from the firmware's low-power.
    EXPECT_TRUE(HostStats::lowPowerMode(roots));
}

}  // namespace

}  // namespace hostStatsTest
