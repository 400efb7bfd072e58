/*
 * Feeds hand-made machine readings to Advisor::assess and checks the level, job and thread counts,
 * lists and advice text it returns. Cases start from calm(), change just the figures under study
 * and use the thermal state as the lever for the load level, so a changed result can be traced to
 * one input. Tables cover the arithmetic of capacity, while the later cases cover which apps,
 * tasks and hung processes are listed and the order of the advice lines. The wording is compared
 * literally, so a change to an advice string must be made here as well.
 */
#include "VantorCore/Advisor/Advisor.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace recommendationTest {
namespace {

constexpr std::uint64_t GiB = 1ULL << 30;
constexpr std::uint64_t MiB = 1ULL << 20;

// A calm 10-core machine (no rule fires) whose capacity figures each case sets.
SystemMetrics calm() {
    // These figures must stay below whatever makes a level worse: the cases set their level
    // through setLevel and assume that nothing else here raises it.
    SystemMetrics m;
    m.cpu.usage = 0.2;
    m.cpu.logicalCores = 10;
    m.cpu.performanceCores = 8;
    m.cpu.loadAverage1m = 1;
    // 6.4 is a fraction on purpose: it becomes the 6 build threads in the expected lines, which
    // shows the rounding.
    m.cpu.freeCores = 6.4;
    m.memory.totalBytes = 64 * GiB;
    m.memory.usedBytes = 20 * GiB;
    m.memory.availableBytes = 20 * GiB;
    m.memory.pressure = "normal";
    m.thermalState = "nominal";
    // One volume with 100 GiB free of 500 keeps the disk advice silent. The disk case below lowers
    // the free figure through front(), so the list must not be empty.
    m.volumes = {{"/", "root", static_cast<std::int64_t>(500 * GiB), static_cast<std::int64_t>(100 * GiB)}};
    return m;
}

// The thermal state that makes the level `level` and nothing else.
void setLevel(SystemMetrics& m, LoadLevel level) {
    // A level left out of this switch would keep calm()'s "nominal", and the level check in the
    // tables would then stop the test.
    switch (level) {
        case LoadLevel::ok: m.thermalState = "nominal"; break;
        case LoadLevel::busy: m.thermalState = "fair"; break;
        case LoadLevel::overloaded: m.thermalState = "serious"; break;
        case LoadLevel::critical: m.thermalState = "critical"; break;
    }
}

// Builds an ordinary app by default: no bundle identifier and the userApp category. Cases pass the
// last two arguments when exclusion by identifier or category is what they test.
AppGroup app(std::string name, double cpu, std::uint64_t memory, std::optional<std::string> bundleID = std::nullopt,
             ProcessCategory category = ProcessCategory::userApp) {
    AppGroup a;
    a.name = std::move(name);
    // Reads a.name, not the parameter, because the parameter has just been moved from.
    a.bundlePath = "/opt/" + a.name;
    a.bundleID = std::move(bundleID);
    a.cpuPercent = cpu;
    a.memoryBytes = memory;
    a.category = category;
    return a;
}

// Name and pid come from the same number, so a list of pids is enough to tell which tasks were
// kept. The aiTask category is fixed, leaving CPU and memory as the figures that decide whether a
// task is heavy.
ProcessSample task(std::int32_t pid, double cpu, std::uint64_t memory) {
    ProcessSample s;
    s.pid = pid;
    s.name = "task" + std::to_string(pid);
    s.cpuPercent = cpu;
    s.memoryBytes = memory;
    s.category = ProcessCategory::aiTask;
    return s;
}

}  // namespace

// The job count is held down by the slot ceiling, the performance cores, the free cores and the
// free memory, and then by the level. Overloaded cuts a budget of 3 to 1, or to 0 when memory
// allows none; busy still grants 1 in that case; critical gives 0 jobs and 1 thread whatever the
// figures are. Threads are the free cores divided among the running jobs, rounded, and at least 1.
TEST(Recommendation, JobsAndThreads) {
    struct Case {
        const char* name;
        LoadLevel level;
        double freeCores;
        int logicalCores;
        int performanceCores;
        double availableGiB;
        double cachedGiB;
        int slotCeiling;
        int runningJobs;
        // Empty leaves the per-core figures as calm() has them, which must not be read as idle or
        // busy efficiency cores.
        std::optional<double> efficiencyUsage;
        int jobs;
        int threads;
    };
    // Traced rows: 8 GiB available less half of 6 GiB of cache leaves 5 GiB, which allows 2 jobs,
    // while 7.5 GiB allows 3 and 2 GiB none. For threads, 12 free cores over 5 running jobs is
    // 2.4, so 2; 2.5 over one job rounds up to 3; 0.4 and -4 are raised to 1. With 0 running jobs
    // the divisor is taken as 1, which gives 12.
    const Case cases[] = {
        {"ok: ceiling limits, freeCores limits threads", LoadLevel::ok, 6.4, 10, 8, 20, 0, 2, 1, std::nullopt, 2, 6},
        {"busy with no memory budget still gets one", LoadLevel::busy, 6.4, 10, 8, 2, 0, 4, 1, std::nullopt, 1, 6},
        {"half of the cache is kept back", LoadLevel::ok, 6.4, 10, 8, 8, 6, 4, 1, std::nullopt, 2, 6},
        {"overloaded with budgets of 3", LoadLevel::overloaded, 6, 10, 8, 7.5, 0, 4, 1, std::nullopt, 1, 6},
        {"overloaded with no memory budget", LoadLevel::overloaded, 6, 10, 8, 2, 0, 4, 1, std::nullopt, 0, 6},
        {"critical whatever the figures", LoadLevel::critical, 10, 10, 8, 60, 0, 4, 1, std::nullopt, 0, 1},
        {"busy efficiency cores limit to one", LoadLevel::ok, 6, 10, 8, 7.5, 0, 4, 1, 0.9, 1, 6},
        {"efficiency cores below the limit", LoadLevel::ok, 6, 10, 8, 7.5, 0, 4, 1, 0.84, 3, 6},
        {"no efficiency figure, no limit", LoadLevel::ok, 6, 10, 8, 7.5, 0, 4, 1, std::nullopt, 3, 6},
        {"ceiling 0 counts as 1", LoadLevel::ok, 6, 10, 8, 7.5, 0, 0, 1, std::nullopt, 1, 6},
        {"negative ceiling counts as 1", LoadLevel::ok, 6, 10, 8, 7.5, 0, -3, 1, std::nullopt, 1, 6},
        {"performance cores cap the jobs", LoadLevel::ok, 12, 12, 2, 60, 0, 4, 1, std::nullopt, 2, 12},
        {"no performance cores count as 1", LoadLevel::ok, 12, 12, 0, 60, 0, 4, 1, std::nullopt, 1, 12},
        {"no running jobs count as one", LoadLevel::ok, 12, 12, 8, 60, 0, 4, 0, std::nullopt, 4, 12},
        {"cores shared among running jobs", LoadLevel::ok, 12, 12, 8, 60, 0, 4, 5, std::nullopt, 4, 2},
        {"freeCores 2.5 rounds up", LoadLevel::ok, 2.5, 8, 8, 60, 0, 4, 1, std::nullopt, 1, 3},
        {"freeCores 0.4 gives at least 1", LoadLevel::ok, 0.4, 8, 8, 60, 0, 4, 1, std::nullopt, 1, 1},
        {"negative free cores", LoadLevel::overloaded, -4, 8, 8, 60, 0, 4, 1, std::nullopt, 0, 1},
        {"no cores at all (the run-queue rule fires)", LoadLevel::busy, 0, 0, 0, 0, 0, 0, 0, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so that the efficiency cores set by one row don't leak into
        // the next.
        SystemMetrics m = calm();
        setLevel(m, c.level);
        m.cpu.freeCores = c.freeCores;
        m.cpu.logicalCores = c.logicalCores;
        m.cpu.performanceCores = c.performanceCores;
        // The fractions used in the table, such as 7.5, give whole byte counts, so the cast loses
        // nothing and the exact comparison below holds.
        m.memory.availableBytes = static_cast<std::uint64_t>(c.availableGiB * static_cast<double>(GiB));
        m.memory.cachedBytes = static_cast<std::uint64_t>(c.cachedGiB * static_cast<double>(GiB));
        if (c.efficiencyUsage) {
            m.cpu.efficiencyCores = 2;
            // The two efficiency cores come first and the other two stay at 0.1. A mean over all
            // four would be 0.5 in the 0.9 row and 0.47 in the 0.84 row, so the two rows differ
            // clearly only in the efficiency cores' own load.
            m.cpu.cores = std::vector<double>{*c.efficiencyUsage, *c.efficiencyUsage, 0.1, 0.1};
        }
        Assessment a = Advisor::assess(m, {}, {}, {}, VantorConfig{}, c.slotCeiling, c.runningJobs);
        // An assertion that ends the test, because the job and thread numbers of a row mean
        // nothing under a different level.
        ASSERT_EQ(a.level, c.level) << c.name;
        EXPECT_EQ(a.recommendedParallelJobs, c.jobs) << c.name;
        EXPECT_EQ(a.recommendedBuildThreads, c.threads) << c.name;
        // The comparison needs no floor at zero: no row has a cache whose half exceeds its
        // available memory. The next test covers that case.
        EXPECT_EQ(a.freeMemoryBytes, static_cast<double>(m.memory.availableBytes) -
                                         0.5 * static_cast<double>(m.memory.cachedBytes))
            << c.name;
        EXPECT_EQ(a.freeCores, c.freeCores) << c.name;
        // Admission slots are not filled in by assess for these inputs; the job count is reported
        // on its own.
        EXPECT_FALSE(a.admissionSlots) << c.name;
    }
}

TEST(Recommendation, FreeMemoryCountsHalfOfTheCacheOnlyOnce) {
    // The available memory (total less used) already holds the page cache: half of the
    // cache is taken off it, never more than there is.
    struct Case {
        const char* name;
        const char* meminfo;
        std::uint64_t freeKiB;
        int jobs;
    };
    // Second row in KiB: used is 4500000 + 300000 + 200000 + 30000 + 70000 = 5100000, so 21428000
    // is available. The cache is 16000000 + 200000 + 800000 less the 300000 of Shmem, 16700000,
    // and half of it is taken off, leaving 13078000. Third row: 8388608 - 5242880 - 2097152 leaves
    // 1048576, less than half of the 3145728 of cache, so the result stops at 0 and one job is
    // still allowed.
    const Case cases[] = {
        {"no cache", "MemTotal: 16777216 kB\nAnonPages: 4194304 kB\n", 12582912, 4},
        {"a build machine with a large cache",
         "MemTotal: 26528000 kB\nAnonPages: 4500000 kB\nShmem: 300000 kB\nCached: 16000000 kB\n"
         "Buffers: 200000 kB\nSReclaimable: 800000 kB\nSUnreclaim: 200000 kB\nKernelStack: 30000 kB\n"
         "PageTables: 70000 kB\n",
         21428000 - 16700000 / 2, 4},  // available and cache added came to more than MemTotal
        {"cache larger than the available memory (mlocked file pages)",
         "MemTotal: 8388608 kB\nAnonPages: 5242880 kB\nUnevictable: 2097152 kB\nCached: 3145728 kB\n", 0, 1},
    };
    for (const Case& c : cases) {
        HostStats::MemoryCounts counts = HostStats::parseMemInfo(c.meminfo);
        // A failed parse must end the test here, since the counts are turned into a memory record
        // below.
        ASSERT_FALSE(counts.failed) << c.name;
        SystemMetrics m = calm();
        // Cores, free cores and the ceiling passed to assess are all raised to 16, so that memory
        // is what limits the job count.
        m.cpu.logicalCores = 16;
        m.cpu.performanceCores = 16;
        m.cpu.freeCores = 16;
        // Replaces the whole memory record, the pressure text from calm() included, so the figures
        // come from the parsed text alone.
        m.memory = SystemMetrics::memoryFrom(counts, counts.memTotal);
        Assessment a = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 16, 1);
        ASSERT_TRUE(a.freeMemoryBytes) << c.name;
        EXPECT_EQ(*a.freeMemoryBytes, static_cast<double>(c.freeKiB * 1024)) << c.name;
        EXPECT_LE(*a.freeMemoryBytes, static_cast<double>(m.memory.totalBytes)) << c.name;
        EXPECT_EQ(a.recommendedParallelJobs, c.jobs) << c.name;
    }
}

// The ok and busy lines carry numbers: 2 is the slot ceiling passed in, and 6 is 6.4 free cores
// rounded for one running job. The overloaded and critical lines name no count and point to tools
// instead.
TEST(Recommendation, FirstAdviceLineFollowsTheLevel) {
    struct Case {
        LoadLevel level;
        std::string line;
    };
    const Case cases[] = {
        {LoadLevel::ok, "Capacity available: up to 2 heavy job(s) in parallel, 6 build thread(s)."},
        {LoadLevel::busy, "Mac is busy: run at most 2 heavy job(s) at a time; prefer sequential builds/tests."},
        {LoadLevel::overloaded,
         "Mac is overloaded: do not start parallel builds, simulators or sub-agents; finish or stop running work "
         "first, or call wait_for_capacity."},
        {LoadLevel::critical,
         "Mac is critically loaded: start nothing heavy. Stop your own stale/runaway processes (kill_ai_process) and "
         "wait (wait_for_capacity)."},
    };
    for (const Case& c : cases) {
        SystemMetrics m = calm();
        setLevel(m, c.level);
        Assessment a = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 2, 1);
        // Comparing the whole list also proves that a level by itself adds no second line.
        EXPECT_EQ(a.advice, std::vector<std::string>{c.line}) << rawValue(c.level);
    }
}

// An app is listed from 25 % CPU or from 1 GiB of memory, either one being enough; an AI task from
// 25 % CPU or from 512 MiB. The rows sit on both sides of these limits, for example GiB - 1
// against GiB.
TEST(Recommendation, QuitCandidatesAndHeavyTasks) {
    VantorConfig config;
    // The identifier is matched whole: "com.example.keep.helper" is still proposed although it
    // begins with the entry.
    config.neverSuggest = {"com.example.keep"};
    std::vector<AppGroup> apps = {
        app("Kept", 30, 0, "com.example.keep"),
        app("Kept prefix", 30, 0, "com.example.keep.helper"),
        app("No bundle", 0, 2 * GiB),
        app("Agent app", 90, 4 * GiB, std::nullopt, ProcessCategory::aiAgent),
        app("Light", 24.9, GiB - 1),
        app("CPU at 25", 25, 0),
        app("Memory at 1 GiB", 0, GiB),
    };
    std::vector<ProcessSample> tasks = {task(1, 25, 0), task(2, 24.9, 512 * MiB), task(3, 10, 511 * MiB),
                                        task(4, 0, 0)};
    Assessment a = Advisor::assess(calm(), apps, tasks, {}, config, 2, 1);
    std::vector<std::string> names;
    for (const AppGroup& g : a.quitCandidates) names.push_back(g.name);
    // The expected order is the input order. Sorting by CPU or by memory would place these four
    // differently.
    EXPECT_EQ(names, (std::vector<std::string>{"Kept prefix", "No bundle", "CPU at 25", "Memory at 1 GiB"}));
    std::vector<std::int32_t> pids;
    for (const ProcessSample& s : a.heavyAITasks) pids.push_back(s.pid);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2}));
    // At level ok the owner's apps are not mentioned to agents.
    EXPECT_EQ(a.advice.size(), 1u);
}

TEST(Recommendation, TheApplicationItselfIsNeverProposedForQuitting) {
    // Its group carries the identifier the app roots give it here, its desktop entry's
    // (tavrin-kelvane.desktop), and the one the release names, whichever the install has.
    SystemMetrics m = calm();
    // Owner's apps are mentioned to agents at busy but not at ok, so a single advice line here
    // really means that no app was proposed.
    setLevel(m, LoadLevel::busy);
    for (const char* id : {"tavrin-kelvane", "com.plorva.TavrinVantor"}) {
        // 40 % CPU and 2 GiB are each over the limit for a candidate, so light load can't be what
        // keeps the group out.
        Assessment a = Advisor::assess(m, {app("Tavrin Kelvane", 40, 2 * GiB, std::string(id))}, {}, {},
                                       VantorConfig::defaults(), 2, 1);
        EXPECT_TRUE(a.quitCandidates.empty()) << id;
        EXPECT_EQ(a.advice.size(), 1u) << id;
    }
}

// Three limits apply at different places: the record holds 8 apps and 10 tasks, while the advice
// line names the first 5 apps. One or two entries beyond each record limit are supplied to show
// the cut, and the last kept entry shows that the tail is dropped.
TEST(Recommendation, RecordKeepsEightCandidatesAdviceNamesFiveAndTenTasks) {
    std::vector<AppGroup> apps;
    // 30.25 can be held exactly in binary, so printing one decimal is a true tie and gives 30.2,
    // not 30.3.
    for (int i = 1; i <= 9; ++i) apps.push_back(app("App" + std::to_string(i), 30.25, GiB + GiB / 2));
    // App2 drops below 1 GiB and so shows the MB form. It stays a candidate through its CPU share
    // and keeps its place.
    apps[1].memoryBytes = 700 * MiB;
    std::vector<ProcessSample> tasks;
    for (int i = 1; i <= 12; ++i) tasks.push_back(task(i, 50, 0));
    SystemMetrics m = calm();
    setLevel(m, LoadLevel::busy);
    Assessment a = Advisor::assess(m, apps, tasks, {}, VantorConfig{}, 2, 1);
    ASSERT_EQ(a.quitCandidates.size(), 8u);
    EXPECT_EQ(a.quitCandidates.back().name, "App8");
    ASSERT_EQ(a.heavyAITasks.size(), 10u);
    EXPECT_EQ(a.heavyAITasks.back().pid, 10);
    ASSERT_EQ(a.advice.size(), 2u);
    EXPECT_EQ(a.advice[1],
              "Heavy apps of the owner (not AI): App1 (30.2% CPU, 1.5 GB), App2 (30.2% CPU, 700 MB), App3 (30.2% CPU, "
              "1.5 GB), App4 (30.2% CPU, 1.5 GB), App5 (30.2% CPU, 1.5 GB). You may propose quitting them with "
              "suggest_quit_apps; never kill them yourself.");
}

TEST(Recommendation, DiskHungAndLowPowerLinesInOrder) {
    const std::string disk =
        "Disk is low: tell the owner; avoid large downloads/builds; call disk_usage (grew_recently: what took the "
        "space lately; advice: what can safely go) and cleanup_preview, then ask with suggest_cleanup; never delete "
        "files yourself.";
    const std::string simulator =
        "The iOS Simulator looks hung (its processes are stuck in the kernel), which slows the whole Mac: do not boot "
        "simulators or run UI tests; ask the owner to quit Simulator or run `xcrun simctl shutdown all` (if that hangs "
        "too, a restart fixes it).";
    const std::string lowPower = "Low Power Mode is on: CPU is slower than usual.";

    // Two hung names, one a simulator's: no hung reason, yet the simulator line.
    Assessment quietSim = Advisor::assess(calm(), {}, {}, {"launchd_sim", "git"}, VantorConfig{}, 2, 1);
    EXPECT_EQ(quietSim.level, LoadLevel::ok);
    ASSERT_EQ(quietSim.advice.size(), 2u);
    EXPECT_EQ(quietSim.advice[1], simulator);
    EXPECT_EQ(quietSim.hungProcesses, (std::vector<std::string>{"launchd_sim", "git"}));

    Assessment four = Advisor::assess(calm(), {}, {}, {"a", "b", "c", "d"}, VantorConfig{}, 2, 1);
    ASSERT_EQ(four.advice.size(), 2u);
    EXPECT_EQ(four.advice[1],
              "Processes hung in the kernel: a, b, c, d. Usually a stuck disk image or network volume; avoid touching it.");

    const std::vector<std::string> eight = {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"};
    // The advice names six of the eight hung processes; the record keeps the full list in the
    // order given.
    Assessment many = Advisor::assess(calm(), {}, {}, eight, VantorConfig{}, 2, 1);
    ASSERT_EQ(many.advice.size(), 2u);
    EXPECT_EQ(many.advice[1], "Processes hung in the kernel: h1, h2, h3, h4, h5, h6. Usually a stuck disk image or "
                              "network volume; avoid touching it.");
    EXPECT_EQ(many.hungProcesses, eight);

    // Everything at once: level line, apps, disk, simulator, low power.
    SystemMetrics m = calm();
    // Free space falls from 100 GiB to 20 GiB of 500, which brings in the disk line.
    m.volumes.front().freeBytes = static_cast<std::int64_t>(20 * GiB);
    m.lowPowerMode = true;
    // With "z_sim" among the hung names the simulator line takes the place of the general one, so
    // "x" and "y" are not mentioned. That is why five lines are expected and not six.
    Assessment all = Advisor::assess(m, {app("Big", 80, 0)}, {}, {"x", "y", "z_sim"}, VantorConfig{}, 2, 1);
    EXPECT_EQ(all.level, LoadLevel::overloaded);
    ASSERT_EQ(all.advice.size(), 5u);
    EXPECT_EQ(all.advice[1], "Heavy apps of the owner (not AI): Big (80.0% CPU, 0 MB). You may propose quitting them "
                             "with suggest_quit_apps; never kill them yourself.");
    EXPECT_EQ(all.advice[2], disk);
    EXPECT_EQ(all.advice[3], simulator);
    EXPECT_EQ(all.advice[4], lowPower);
}

}  // namespace recommendationTest
