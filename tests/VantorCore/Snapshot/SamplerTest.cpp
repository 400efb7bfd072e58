/*
 * Checks the Sampler, which turns readings of the process table into rated samples, app groups,
 * private memory figures and a snapshot of limited size. Some tests feed hand-made readings to
 * single steps and expect exact figures. Others start children and sample the machine itself,
 * where other processes have a say, so they look for their own pids or compare with bounds. A rate
 * needs two readings of one process, so the tests that look at rates call sample() repeatedly on
 * the same Sampler. The children wait or spin until they are killed, so the tests end them.
 */
#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <chrono>
#include <set>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>

// POSIX leaves it to the program to declare this variable. It hands the spawned tasks the
// environment of the agent.
extern char** environ;

namespace samplerTest {

namespace {

// The path serves as name too, since the tests tell groups apart by it alone. Only the three
// figures that shownApps ranks by can vary.
AppGroup group(const std::string& path, double cpu, std::uint64_t memory, std::optional<double> disk = std::nullopt) {
    return AppGroup(path, path, std::nullopt, 0, 1, cpu, memory, ProcessCategory::userApp, std::nullopt, std::nullopt,
                    disk);
}

TEST(Sampler, AOneShotMeasurementOfThisMachineHasTheSnapshotsShapeAndCaps) {
    VantorSnapshot s = Sampler::measure(0, VantorConfig::defaults());
    // The number of processes on the machine is unknown, so the sizes can only be held against
    // their caps.
    EXPECT_LE(s.processes.size(), 40u);
    EXPECT_LE(s.aiTasks.size(), 40u);
    EXPECT_LE(s.apps.size(), 60u);
    // Set but empty is not the same as unset: the list must be there, with nothing in it yet.
    ASSERT_TRUE(s.longCPU);
    EXPECT_TRUE(s.longCPU->empty());  // the watch has seen one interval only
    EXPECT_FALSE(s.extras);
    EXPECT_TRUE(s.sensors && s.health && s.zombies);
    EXPECT_FALSE(s.processes.empty());
    EXPECT_TRUE(s.assessment.admissionSlots);  // smoothed from the second sample on

    auto text = Json::toJson(s, Json::Form::store);
    ASSERT_TRUE(text);
    const nlohmann::json document = nlohmann::json::parse(*text);
    // Comparing the whole set of keys catches a new key as well as a lost one. The unset extras
    // must leave no key behind, while the empty longCPU list still has one.
    std::set<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it) keys.insert(it.key());
    EXPECT_EQ(keys, (std::set<std::string>{"aiTasks", "apps", "assessment", "health", "longCPU", "metrics", "processes",
                                           "sensors", "zombies"}));
    // What was written in the store form must also be readable in that form.
    EXPECT_TRUE(Json::fromJson<VantorSnapshot>(*text, Json::Form::store));
}

TEST(Sampler, ShownAppsKeepTheFirstTwentyAndEachFiguresTopEight) {
    std::vector<AppGroup> groups;
    // CPU falls from 25 for app0 downwards and memory is 1000 for each, so the memory figure is a
    // tie. Ties must keep the given order, or apps past the first 20 could enter through it.
    for (int i = 0; i < 25; ++i) groups.push_back(group("/opt/app" + std::to_string(i), 25 - i, 1000));
    groups[22].diskPerSec = 5e6;             // the 23rd leads the disk figure
    groups[24] = group("/opt/idle", 0, 0);  // nothing above 0: not shown
    auto shown = Sampler::shownApps(groups);
    std::vector<std::string> paths;
    for (const auto& g : shown) paths.push_back(g.bundlePath);
    // the CPU and memory leaders are among the first 20: no app past them is added for those
    // figures, and only the disk leader joins, after the first 20
    ASSERT_EQ(paths.size(), 21u);
    // Index 19 is the last of the first twenty, and the disk leader follows directly after it.
    EXPECT_EQ(paths[19], "/opt/app19");
    EXPECT_EQ(paths[20], "/opt/app22");
    // The app has 5% CPU and a tied memory figure, which is no place in a top eight, so being 21st
    // leaves it out.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/opt/app20"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/opt/idle"), 0);
}

TEST(Sampler, ShownAppsTakeNoGroupBelowAFiguresTopEight) {
    // 30 groups in app order; past the first 20 the memory figure ranks app20 … app29 first,
    // yet app28 and app29 are its 9th and 10th and are shown for no figure
    std::vector<AppGroup> groups;
    // Memory runs from 980 for app20 down to 971 for app29, against 100 for the first 20. Ranks
    // one to eight end at app27 with 973, so 20 + 8 = 28 apps are shown.
    for (int i = 0; i < 30; ++i) groups.push_back(group("/opt/app" + std::to_string(i), 0, i < 20 ? 100 : 1000 - i));
    auto shown = Sampler::shownApps(groups);
    std::vector<std::string> paths;
    for (const auto& g : shown) paths.push_back(g.bundlePath);
    ASSERT_EQ(paths.size(), 28u);
    EXPECT_EQ(paths[20], "/opt/app20");
    EXPECT_EQ(paths.back(), "/opt/app27");
}

}  // namespace


namespace {

// A stand-in agent: a child named "claude" that starts `count` tasks and waits.
struct FakeAgent {
    // One pipe carries a single command byte to the agent, the other brings back pids. The -1
    // marks an end that was never opened, which the destructor must not close.
    int toAgent[2]{-1, -1};
    int fromAgent[2]{-1, -1};
    pid_t agent = 0;
    pid_t task = 0;  // the first task
    std::vector<pid_t> tasks;

    explicit FakeAgent(int count = 1, const char* name = "claude") {
        // If a pipe fails, no agent is started: agent stays 0 and tasks empty, which the tests
        // check before they go on.
        if (::pipe(toAgent) != 0 || ::pipe(fromAgent) != 0) return;
        agent = startChild([this, count, name] {
            ::prctl(PR_SET_NAME, name);
            // posix_spawn takes its arguments as pointers to writable characters, so the words are
            // arrays here and not string literals.
            char program[] = "/bin/sleep";
            char seconds[] = "1000";
            char* argv[] = {program, seconds, nullptr};
            std::vector<pid_t> children;
            for (int i = 0; i < count; ++i) {
                pid_t child = 0;
                if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return 1;
                children.push_back(child);
                // Each pid is reported as soon as its task exists. Fifty pids of 4 bytes are 200
                // bytes, far less than a pipe holds, so the agent does not get stuck in writing.
                if (::write(fromAgent[1], &child, sizeof child) != sizeof child) return 1;
            }
            char command = 0;
            // The agent blocks here and so remains the living parent of its tasks until endTask()
            // sends the byte.
            if (::read(toAgent[0], &command, 1) != 1) return 1;  // told to end the tasks
            // Each killed task is also waited for. Otherwise it would stay in the process table as
            // a zombie for as long as the agent lives.
            for (pid_t child : children) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            // A pid of 0 belongs to no task, so it serves as the message that all of them are
            // gone. The agent then pauses and lives on without tasks.
            pid_t done = 0;
            if (::write(fromAgent[1], &done, sizeof done) != sizeof done) return 1;
            ::pause();
            return 0;
        });
        // Each read waits for one report, so once the constructor is through, the tasks it lists
        // have been started and can be sampled.
        for (int i = 0; i < count; ++i) {
            pid_t child = 0;
            if (::read(fromAgent[0], &child, sizeof child) != sizeof child) break;
            tasks.push_back(child);
        }
        if (!tasks.empty()) task = tasks.front();
    }
    bool ended = false;
    // Ends every task and waits until they are gone (once).
    void endTask() {
        if (ended || agent <= 0) return;
        ended = true;
        char c = 'x';
        pid_t done = 0;
        // The read returns only after the agent has reaped its tasks, so a sample taken next
        // cannot find them. The negation uses the result, because a cast to void alone does not
        // quiet the compiler's warning about an ignored read.
        if (::write(toAgent[1], &c, 1) == 1) (void)!::read(fromAgent[0], &done, sizeof done);
    }
    ~FakeAgent() {
        if (agent > 0) {
            // The tasks must go first: they sleep for 1000 seconds, and killing the agent alone
            // would leave them running without a parent to end them.
            endTask();
            ::kill(agent, SIGKILL);
            waitChild(agent);
        }
        for (int fd : {toAgent[0], toAgent[1], fromAgent[0], fromAgent[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
};

// Gives 0 for a file that cannot be looked up. A file replaced by renaming a new one over it gets
// another inode number; a write in place would not show here.
ino_t inodeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(Sampler, LineageHoldsAITasksOnlyAndIsWrittenOnlyWhenItChanges) {
    std::filesystem::path file = VantorStore::lineageFile();
    // A file left from an earlier run would defeat the check that none is created without an AI
    // task.
    Files::remove(file);
    // An agent of a name of this process's own (15 bytes at most, as the kernel keeps
    // it), so the fakes of tests running beside it, this same test of another build or
    // checkout included, are no agents here.
    const std::string agentName = "lineage-" + std::to_string(::getpid());
    VantorConfig config = VantorConfig::defaults();
    // The list is replaced, not extended, so an agent named "claude" that runs on the machine does
    // not count for this sampler.
    config.agentCommands = {agentName};
    Sampler sampler(config, 0);
    sampler.sample();
    EXPECT_FALSE(Files::exists(file));  // no AI task: never created empty

    FakeAgent fake(1, agentName.c_str());
    ASSERT_GT(fake.task, 0);
    sampler.sample();
    VantorStore::Lineage lineage = VantorStore::loadLineage();
    ASSERT_EQ(lineage.size(), 1u);
    // Finding the text at position 0 is a test for a prefix. The colon belongs to it, so that pid
    // 12 is not taken for 123.
    EXPECT_EQ(lineage.begin()->first.rfind(std::to_string(fake.task) + ":", 0), 0u);
    EXPECT_EQ(lineage.begin()->second, fake.agent);
    bool taskSeen = false;
    for (const auto& s : sampler.lastSamples()) {
        // The sample has to name the same agent as the stored lineage.
        if (s.pid == fake.task) {
            taskSeen = true;
            EXPECT_EQ(s.category, ProcessCategory::aiTask);
            EXPECT_EQ(s.agentPid, fake.agent);
        }
    }
    EXPECT_TRUE(taskSeen);

    ino_t written = inodeOf(file);
    sampler.sample();  // nothing changed: not rewritten
    EXPECT_EQ(inodeOf(file), written);

    fake.endTask();
    sampler.sample();
    // When the last task is gone the file stays and holds an empty object; it is not deleted.
    EXPECT_EQ(Files::read(file), "{}");
}

}  // namespace

namespace {

// The pid is the same for each reading, so the start time alone says whether two of them belong to
// one process.
ProcessReading readingOf(std::uint64_t start, std::optional<std::uint64_t> cpu, std::optional<std::uint64_t> read,
                         std::optional<std::uint64_t> write) {
    ProcessReading r;
    r.pid = 77;
    r.startTime = start;
    r.cpuNanos = cpu;
    r.diskReadBytes = read;
    r.diskWriteBytes = write;
    return r;
}

TEST(Sampler, ProcessRatesComeOnlyFromTwoReadingsOfTheSameProcess) {
    const Classification user(ProcessCategory::userApp);
    // CPU time over the interval gives the percentage, to one decimal: 123,400,000 ns in 1 s is
    // 12.34% and becomes 12.3, while 12.36% becomes 12.4. An interval of 0 or another start time
    // leaves CPU at 0 and the disk rates unset. One missing disk counter unsets both rates, but a
    // counter that went down gives 0 for itself only: there the 50 bytes written in 2 s still make
    // 25 per second.
    struct Case {
        const char* what;
        ProcessReading before, now;
        double interval;
        double cpu;
        std::optional<double> read, write;
    } cases[] = {
        {"half a core", readingOf(1, 0, 0, 0), readingOf(1, 500'000'000, 100, 50), 1, 50.0, 100, 50},
        {"rounds down", readingOf(1, 0, 0, 0), readingOf(1, 123'400'000, 0, 0), 1, 12.3, 0, 0},
        {"rounds up", readingOf(1, 0, 0, 0), readingOf(1, 123'600'000, 0, 0), 1, 12.4, 0, 0},
        {"several cores", readingOf(1, 0, 0, 0), readingOf(1, 2'500'000'000, 0, 0), 1, 250.0, 0, 0},
        {"pid reused", readingOf(1, 0, 0, 0), readingOf(2, 500'000'000, 100, 50), 1, 0, std::nullopt, std::nullopt},
        {"first sample", readingOf(1, 0, 0, 0), readingOf(1, 500'000'000, 100, 50), 0, 0, std::nullopt, std::nullopt},
        {"write counter missing", readingOf(1, 0, 0, std::nullopt), readingOf(1, 0, 100, 50), 1, 0, std::nullopt,
         std::nullopt},
        {"read counter went down", readingOf(1, 0, 500, 0), readingOf(1, 0, 100, 50), 2, 0, 0, 25},
        {"cpu went down", readingOf(1, 900, 0, 0), readingOf(1, 100, 0, 0), 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ProcessSample s = Sampler::processSample(c.now, &c.before, c.interval, user);
        EXPECT_DOUBLE_EQ(s.cpuPercent, c.cpu) << c.what;
        EXPECT_EQ(s.diskReadPerSec, c.read) << c.what;
        EXPECT_EQ(s.diskWritePerSec, c.write) << c.what;
    }
    // With no previous reading the CPU figure is 0, not an average over the life of the process.
    EXPECT_EQ(Sampler::processSample(readingOf(1, 5, 5, 5), nullptr, 1, user).cpuPercent, 0);
}

}  // namespace

namespace {

TEST(Sampler, ASampleRatesEachProcessAgainstItsOwnPreviousReadingAndKeepsTheSamplesInImpactOrder) {
    // A child that spins and one that sleeps: from the second sample on, the first has a
    // CPU rate from its previous reading and the second none.
    ChildGuard busy = startChild([] {
        // Access to a volatile variable must really take place, so the compiler cannot remove the
        // loop. The counter is unsigned and may wrap around without harm.
        volatile unsigned spin = 0;
        for (;;) spin = static_cast<unsigned>(spin) + 1;
        // Never reached; it gives the lambda its int return type.
        return 0;
    });
    ChildGuard idle = startChild([] {
        ::pause();
        return 0;
    });
    Sampler sampler(VantorConfig::defaults(), 0);
    // This sample gives no rates yet. It provides the readings that the next one is measured
    // against.
    sampler.sample();
    // Gives nullopt for a pid that was not sampled, so the later comparison of the idle child with
    // 0.0 also demands that it was seen.
    auto cpuOf = [&](pid_t pid) -> std::optional<double> {
        for (const ProcessSample& s : sampler.lastSamples())
            if (s.pid == pid) return s.cpuPercent;
        return std::nullopt;
    };
    VantorSnapshot snapshot;
    // On a loaded machine the spinning child may get little CPU in one interval, so sampling goes
    // on for up to 30 seconds until it reaches 20%. The steady clock is not moved when the system
    // time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        snapshot = sampler.sample();
    } while (cpuOf(busy).value_or(0) < 20 && std::chrono::steady_clock::now() < deadline);
    EXPECT_GE(cpuOf(busy).value_or(0), 20);
    EXPECT_EQ(cpuOf(idle), 0.0);
    const std::vector<ProcessSample>& samples = sampler.lastSamples();
    EXPECT_EQ(samples.size(), sampler.lastReadings().size());
    std::set<std::int32_t> pids;
    for (size_t i = 0; i < samples.size(); ++i) {
        pids.insert(samples[i].pid);
        if (i == 0) continue;
        // Impact depends on the metrics of the machine, so it is worked out with those of the last
        // snapshot, which belongs to the same sample as the list. Equal neighbours are allowed.
        const double before = Advisor::impact(samples[i - 1].cpuPercent, samples[i - 1].memoryBytes, snapshot.metrics);
        EXPECT_GE(before, Advisor::impact(samples[i].cpuPercent, samples[i].memoryBytes, snapshot.metrics)) << i;
    }
    EXPECT_EQ(pids.size(), samples.size()) << "every process once";
    ::kill(busy, SIGKILL);
    ::kill(idle, SIGKILL);
    waitChild(busy);
    waitChild(idle);
}

TEST(Sampler, TheSnapshotShowsTheLeadersOfCpuMemoryAndDiskInImpactOrder) {
    // 100 processes in impact order: pid i has CPU 100 - i, memory growing with i, and
    // the last ten do disk work.
    std::vector<ProcessSample> ordered;
    for (int i = 0; i < 100; ++i) {
        ProcessSample s;
        s.pid = i;
        s.cpuPercent = 100 - i;
        s.memoryBytes = static_cast<std::uint64_t>(i) * 1000;
        if (i >= 90) s.diskReadPerSec = i;
        ordered.push_back(s);
    }
    // With 50% CPU and 50,000 bytes pid 50 is in the middle of both other rankings, so only the
    // disk figure can bring it in.
    ordered[50].diskWritePerSec = 1e9;  // the busiest on disk
    auto shown = Sampler::shownProcesses(ordered);
    std::vector<int> pids;
    for (const auto& s : shown) pids.push_back(s.pid);
    // The 15 leaders by CPU, pid 50 and the 15 leaders by memory make 31, below the cap of 40.
    // They come in the order of the list handed in, not grouped by figure, which is why 50 stands
    // between 14 and 85.
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i) expected.push_back(i);  // by CPU
    expected.push_back(50);                              // by disk
    for (int i = 85; i < 100; ++i) expected.push_back(i);  // by memory, the disk ones among them
    EXPECT_EQ(pids, expected);
    EXPECT_LE(shown.size(), 40u);
}

}  // namespace

namespace {

TEST(Sampler, TheSnapshotCarriesTheFirstFortyOfFiftyAITasks) {
    FakeAgent fake(50);
    // With fewer tasks the cap of 40 might never be reached and the test would prove nothing, so
    // it stops here.
    ASSERT_EQ(fake.tasks.size(), 50u);
    Sampler sampler(VantorConfig::defaults(), 0);
    sampler.sample();
    VantorSnapshot snapshot = sampler.sample();
    int tasksSeen = 0;
    // The comparison adds 1 or 0. The count may exceed 50, since a real agent on the machine can
    // have tasks of its own.
    for (const auto& s : sampler.lastSamples()) tasksSeen += s.category == ProcessCategory::aiTask;
    EXPECT_GE(tasksSeen, 50);
    EXPECT_EQ(snapshot.aiTasks.size(), 40u);
    // The long-lived sampler smooths the slots it offers the queue from its second sample on.
    ASSERT_TRUE(snapshot.assessment.admissionSlots);
    // Smoothing may hold the offer below the recommended number of jobs but must not lift it
    // above.
    EXPECT_LE(*snapshot.assessment.admissionSlots, snapshot.assessment.recommendedParallelJobs);
}

// Only the fields that decide whether private memory is read are set; the third one is the
// resident size.
ProcessSample sampleOf(std::int32_t pid, ProcessCategory category, std::optional<std::uint64_t> real) {
    ProcessSample s;
    s.pid = pid;
    s.category = category;
    s.realBytes = real;
    return s;
}

TEST(Sampler, PrivateMemoryIsReadWithinTheBudgetAndKeptThirtySeconds) {
    const auto self = static_cast<std::int32_t>(::getpid());
    ChildGuard helper = startChild([] {
        ::pause();
        return 0;
    });
    ProcessMap readings = ProcessTable::read(2.0);
    // Both processes must be in the table, because at() below throws for a pid that is not there.
    ASSERT_TRUE(readings.count(self) && readings.count(helper));
    const std::vector<ProcessSample> list = {
        sampleOf(self, ProcessCategory::system, 1),          // always read, whatever its category
        sampleOf(helper, ProcessCategory::userApp, 1),       // read within the budget only
        sampleOf(999'999'999, ProcessCategory::userApp, std::nullopt),  // no resident size: never read
    };
    // The start time is part of the key, so a new process that gets an old pid does not inherit
    // the cached reading.
    const std::string helperKey = processKey(helper, readings.at(helper).startTime);

    Sampler noBudget(VantorConfig::defaults(), 0);
    // After the readings come the pids to read whatever the budget, the hung pids and the time in
    // seconds. With a budget of 0 only this process is left.
    auto read = noBudget.privateMemory(list, readings, {self}, {}, 100);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_TRUE(read.count(self));
    // The entry holds an optional, so being in the map and having a figure are two separate
    // checks.
    EXPECT_TRUE(read.at(self));

    Sampler sampler(VantorConfig::defaults(), 5);
    read = sampler.privateMemory(list, readings, {self}, {}, 100);
    ASSERT_TRUE(read.count(helper));
    EXPECT_TRUE(read.at(helper));
    EXPECT_EQ(read.size(), 2u);
    // The cache notes the time of the reading, which shows below whether a call measured again or
    // used the old figure. At 120 the reading is 20 seconds old and stays, at 131 it is past 30.
    EXPECT_EQ(sampler.privateCache().at(helperKey).at, 100);
    sampler.privateMemory(list, readings, {self}, {}, 120);  // 20 s later: still fresh
    EXPECT_EQ(sampler.privateCache().at(helperKey).at, 100);
    sampler.privateMemory(list, readings, {self}, {}, 131);  // 31 s later: read again
    EXPECT_EQ(sampler.privateCache().at(helperKey).at, 131);

    // A hung process is never read, and its reading leaves the cache.
    read = sampler.privateMemory(list, readings, {self}, {helper}, 200);
    EXPECT_FALSE(read.count(helper));
    EXPECT_FALSE(sampler.privateCache().count(helperKey));

    ::kill(helper, SIGKILL);
    waitChild(helper);
}

TEST(Sampler, APrivateReadingIsTheMemoryTheProcessHoldsAloneAsAFreshReadTellsIt) {
    // 48 MiB, or 50,331,648 bytes, is large enough to stand out from the rest of the child's
    // memory.
    constexpr std::size_t heap = std::size_t{48} << 20;
    int touched[2];
    ASSERT_EQ(::pipe2(touched, O_CLOEXEC), 0);
    ChildGuard child = startChild([&] {
        void* memory = ::mmap(nullptr, heap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return 1;
        // An anonymous mapping takes up no memory until it is written to. One byte in every 4096
        // touches each page and so makes the whole block count.
        for (std::size_t at = 0; at < heap; at += 4096) static_cast<char*>(memory)[at] = 1;
        if (::write(touched[1], "x", 1) != 1) return 1;
        ::pause();
        return 0;
    });
    ::close(touched[1]);
    char byte = 0;
    // The read waits until the child has touched its memory. This side has closed its own writing
    // end first, so a child that gives up early makes the read return 0 and not hang.
    ASSERT_EQ(::read(touched[0], &byte, 1), 1);
    ::close(touched[0]);
    // A full sample first: the sampler then holds the child's record files open, and the
    // private reading goes through them.
    Sampler sampler(VantorConfig::defaults(), 0);
    sampler.sample();
    ASSERT_TRUE(sampler.lastReadings().count(child));
    const ProcessReading& reading = sampler.lastReadings().at(child);
    // The budget is 0, so the child is read only because it is passed below as a pid to read
    // regardless.
    const std::vector<ProcessSample> list = {sampleOf(child, ProcessCategory::system, reading.residentBytes)};
    auto read = sampler.privateMemory(list, sampler.lastReadings(), {child}, {}, 100);
    ASSERT_TRUE(read.count(child) && read.at(child));
    // The child has private pages besides the block, so the block's size is a lower bound.
    EXPECT_GE(*read.at(child), heap);
    // The child sits in pause() and changes nothing, so a second reading taken directly must agree
    // to the byte.
    EXPECT_EQ(read.at(child), ProcessTable::privateBytes(child));
    ::kill(child, SIGKILL);
    waitChild(child);
}

TEST(Sampler, AnAlwaysReadProcessThatHasNotRunKeepsItsReading) {
    // This process is always read; its reading says whether it ran or grew since.
    const auto self = static_cast<std::int32_t>(::getpid());
    // Start time, CPU time and resident size are invented, so the test alone decides whether the
    // process seems to have run or grown. The private figure still comes from this real process.
    ProcessReading reading;
    reading.pid = self;
    reading.startTime = 1;
    reading.cpuNanos = 1000;
    reading.residentBytes = 5000;
    const std::vector<ProcessSample> list = {sampleOf(self, ProcessCategory::system, 5000)};
    const std::string key = processKey(self, 1);

    Sampler sampler(VantorConfig::defaults(), 0);
    sampler.privateMemory(list, {{self, reading}}, {self}, {}, 100);
    ASSERT_EQ(sampler.privateCache().at(key).at, 100);
    // The steps build on each other, as the cache lives on between them. After the reading at 116,
    // time 146 is exactly 30 seconds later and still within the limit, while 146.5 is past it.
    struct Step {
        const char* what;
        double now;
        std::uint64_t cpu, resident;
        double readAt;
    } steps[] = {
        {"neither ran nor grew: kept", 110, 1000, 5000, 100},
        {"ran: read again", 113, 1001, 5000, 113},
        {"resident size changed: read again", 116, 1001, 6000, 116},
        {"unchanged, 30 seconds old: kept", 146, 1001, 6000, 116},
        {"unchanged, older than 30 seconds: read again", 146.5, 1001, 6000, 146.5},
    };
    for (const Step& s : steps) {
        reading.cpuNanos = s.cpu;
        reading.residentBytes = s.resident;
        auto read = sampler.privateMemory(list, {{self, reading}}, {self}, {}, s.now);
        EXPECT_EQ(sampler.privateCache().at(key).at, s.readAt) << s.what;
        // Kept or read again, the caller gets a figure either way.
        EXPECT_TRUE(read.at(self)) << s.what;
    }
    // Without CPU time there is nothing to tell that it has not run.
    reading.cpuNanos.reset();
    sampler.privateMemory(list, {{self, reading}}, {self}, {}, 150);
    // Only one second has passed and the resident size is the same, yet the figure is read again.
    sampler.privateMemory(list, {{self, reading}}, {self}, {}, 151);
    EXPECT_EQ(sampler.privateCache().at(key).at, 151);
}

TEST(Sampler, AppGroupsGatherAnApplicationsProcessesUnderItsMainProgram) {
    // Both roots lie in the test fixtures, so the applications installed on the machine do not
    // affect the result.
    AppRoots::Places places;
    places.fileSystemRoot = TAVRIN_FIXTURES "/approots/root";
    places.procRoot = TAVRIN_FIXTURES "/approots/proc";
    places.applicationFolders = {"/usr/share/applications"};
    places.searchPath = {"/usr/bin"};
    AppRoots::ProcessApps apps;
    apps.use(std::make_shared<const AppRoots::Catalogue>(places));

    auto reading = [](std::int32_t pid, std::int32_t ppid, std::string path) {
        ProcessReading r;
        r.pid = pid;
        r.ppid = ppid;
        r.path = std::move(path);
        return r;
    };
    ProcessMap readings;
    // Pids 200 and 400 are children of 300. Pid 200 has a higher-numbered parent, so the lowest
    // pid of the group is not its main program.
    for (ProcessReading r : {reading(300, 1, "/usr/lib/firefox/firefox"),
                             reading(200, 300, "/usr/lib/firefox/plugin-container"),
                             reading(400, 300, ""),  // path unreadable: its parent's app
                             reading(500, 1, "/opt/google/chrome/chrome"), reading(600, 1, "/usr/bin/bash")}) {
        readings[r.pid] = r;
    }
    auto sample = [](std::int32_t pid, double cpu, std::uint64_t memory, std::optional<std::uint64_t> real,
                     std::optional<std::uint64_t> priv, ProcessCategory category = ProcessCategory::userApp) {
        ProcessSample s = sampleOf(pid, category, real);
        s.cpuPercent = cpu;
        s.memoryBytes = memory;
        s.privateBytes = priv;
        return s;
    };
    std::vector<ProcessSample> list = {
        sample(300, 10.04, 1000, 800, 500),
        sample(200, 5.02, 2000, 900, 600),
        sample(400, 0, 100, 50, std::nullopt),  // not read: the group's private figure is incomplete
        sample(500, 1, 5'000'000'000, 10, 5),
        sample(600, 99, 1, 1, 1),               // no application
    };
    // The samples take their paths from the readings, so the two inputs agree about each process.
    for (auto& s : list) s.path = readings.at(s.pid).path;
    // The set names the pids whose private memory was read. Pid 400 is not among them and has no
    // figure, so its group's total stays unset rather than showing 1100, which would be too low.
    auto groups = Sampler::appGroups(list, readings, {300, 200, 500}, apps);
    // The shell with pid 600 has the highest CPU figure but belongs to no application, so it forms
    // no group.
    ASSERT_EQ(groups.size(), 2u);
    const AppGroup& chrome = groups[0];  // 5 GB outweighs 15% CPU
    EXPECT_EQ(chrome.bundlePath, "/opt/google/chrome");
    EXPECT_EQ(chrome.name, "Google Chrome");
    EXPECT_EQ(chrome.privateBytes, 5u);
    const AppGroup& firefox = groups[1];
    EXPECT_EQ(firefox.bundlePath, "/usr/lib/firefox");
    EXPECT_EQ(firefox.bundleID, "firefox");
    EXPECT_EQ(firefox.mainPid, 300);  // the main program, not the lowest pid
    EXPECT_EQ(firefox.processCount, 3);
    // The sum is rounded, not the parts: 10.04 + 5.02 = 15.06 gives 15.1, whereas rounding each
    // first would give 15.0.
    EXPECT_DOUBLE_EQ(firefox.cpuPercent, 15.1);
    EXPECT_EQ(firefox.memoryBytes, 3100u);
    // Pid 400 counts here with its 50 bytes: 800 + 900 + 50.
    EXPECT_EQ(firefox.realBytes, 1750u);
    EXPECT_FALSE(firefox.privateBytes);

    list[2].realBytes.reset();  // a process without a resident size does not spoil the sum
    groups = Sampler::appGroups(list, readings, {300, 200, 500}, apps);
    // Pid 400 now has no resident size, so no private figure is expected of it and the total is
    // 500 + 600.
    EXPECT_EQ(groups[1].privateBytes, 1100u);
}

}  // namespace

}  // namespace samplerTest
