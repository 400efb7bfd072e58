#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <set>

namespace {

AppGroup group(const std::string& path, double cpu, std::uint64_t memory, std::optional<double> disk = std::nullopt) {
    return AppGroup(path, path, std::nullopt, 0, 1, cpu, memory, ProcessCategory::userApp, std::nullopt, std::nullopt,
                    disk);
}

TEST(Sampler, AOneShotMeasurementOfThisMachineHasTheSnapshotsShapeAndCaps) {
    VantorSnapshot s = Sampler::measure(0, VantorConfig::defaults());
    EXPECT_LE(s.processes.size(), 40u);
    EXPECT_LE(s.aiTasks.size(), 40u);
    EXPECT_LE(s.apps.size(), 60u);
    ASSERT_TRUE(s.longCPU);
    EXPECT_TRUE(s.longCPU->empty());  // the watch has seen one interval only
    EXPECT_FALSE(s.extras);
    EXPECT_TRUE(s.sensors && s.health && s.zombies);
    EXPECT_FALSE(s.processes.empty());
    EXPECT_TRUE(s.assessment.admissionSlots);  // smoothed from the second sample on

    auto text = Json::toJson(s, Json::Form::store);
    ASSERT_TRUE(text);
    const nlohmann::json document = nlohmann::json::parse(*text);
    std::set<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it) keys.insert(it.key());
    EXPECT_EQ(keys, (std::set<std::string>{"aiTasks", "apps", "assessment", "health", "longCPU", "metrics", "processes",
                                           "sensors", "zombies"}));
    EXPECT_TRUE(Json::fromJson<VantorSnapshot>(*text, Json::Form::store));
}

TEST(Sampler, ShownAppsKeepTheFirstTwentyAndTheLeadersOfEachFigure) {
    std::vector<AppGroup> groups;
    for (int i = 0; i < 25; ++i) groups.push_back(group("/opt/app" + std::to_string(i), 25 - i, 1000));
    groups[22].diskPerSec = 5e6;                          // the 23rd leads the disk figure
    groups[24] = group("/opt/idle", 0, 0);               // nothing above 0: not shown
    auto shown = Sampler::shownApps(groups);
    std::vector<std::string> paths;
    for (const auto& g : shown) paths.push_back(g.bundlePath);
    ASSERT_EQ(shown.size(), 24u);  // the first 20, plus 20-23 by CPU or disk, not the idle one
    EXPECT_EQ(paths[20], "/opt/app20");
    EXPECT_EQ(paths[22], "/opt/app22");
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/opt/idle"), 0);
}

}  // namespace

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>

extern char** environ;

namespace {

// A stand-in agent: a child named "claude" that starts one task and waits.
struct FakeAgent {
    int toAgent[2]{-1, -1};
    int fromAgent[2]{-1, -1};
    pid_t agent = 0;
    pid_t task = 0;

    FakeAgent() {
        if (::pipe(toAgent) != 0 || ::pipe(fromAgent) != 0) return;
        agent = startChild([this] {
            ::prctl(PR_SET_NAME, "claude");
            char program[] = "/bin/sleep";
            char seconds[] = "1000";
            char* argv[] = {program, seconds, nullptr};
            pid_t child = 0;
            if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return 1;
            if (::write(fromAgent[1], &child, sizeof child) != sizeof child) return 1;
            char command = 0;
            if (::read(toAgent[0], &command, 1) != 1) return 1;  // told to end the task
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            if (::write(fromAgent[1], &child, sizeof child) != sizeof child) return 1;
            ::pause();
            return 0;
        });
        if (::read(fromAgent[0], &task, sizeof task) != sizeof task) task = 0;
    }
    void endTask() {
        char c = 'x';
        pid_t ended = 0;
        if (::write(toAgent[1], &c, 1) == 1) (void)!::read(fromAgent[0], &ended, sizeof ended);
    }
    ~FakeAgent() {
        if (agent > 0) {
            ::kill(agent, SIGKILL);
            waitChild(agent);
        }
        for (int fd : {toAgent[0], toAgent[1], fromAgent[0], fromAgent[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
};

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(Sampler, LineageHoldsAITasksOnlyAndIsWrittenOnlyWhenItChanges) {
    std::filesystem::path file = VantorStore::lineageFile();
    Files::remove(file);
    Sampler sampler(VantorConfig::defaults(), 0);
    sampler.sample();
    EXPECT_FALSE(Files::exists(file));  // no AI task: never created empty

    FakeAgent fake;
    ASSERT_GT(fake.task, 0);
    sampler.sample();
    VantorStore::Lineage lineage = VantorStore::loadLineage();
    ASSERT_EQ(lineage.size(), 1u);
    EXPECT_EQ(lineage.begin()->first.rfind(std::to_string(fake.task) + ":", 0), 0u);
    EXPECT_EQ(lineage.begin()->second, fake.agent);
    bool taskSeen = false;
    for (const auto& s : sampler.lastSamples()) {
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
    EXPECT_EQ(Files::read(file), "{}");
}

}  // namespace

namespace {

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
    EXPECT_EQ(Sampler::processSample(readingOf(1, 5, 5, 5), nullptr, 1, user).cpuPercent, 0);
}

}  // namespace

namespace {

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
    ordered[50].diskWritePerSec = 1e9;  // the busiest on disk
    auto shown = Sampler::shownProcesses(ordered);
    std::vector<int> pids;
    for (const auto& s : shown) pids.push_back(s.pid);
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i) expected.push_back(i);  // by CPU
    expected.push_back(50);                              // by disk
    for (int i = 85; i < 100; ++i) expected.push_back(i);  // by memory, the disk ones among them
    EXPECT_EQ(pids, expected);
    EXPECT_LE(shown.size(), 40u);
}

}  // namespace
