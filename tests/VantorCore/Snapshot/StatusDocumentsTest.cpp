/*
 * Checks the snapshot's JSON form and the status and lineage files built on top of the store.
 * Snapshots are encoded, stripped of keys and decoded again to show which parts a document may
 * lack. The file tests pass the current time in as an argument, so ages are exact without waiting.
 * The last test starts real child processes, because the application counts as running either
 * through a fresh status file or through a live process serving the same data directory.
 */
#include "AppStandIn.hpp"
#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cmath>
#include <csignal>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace statusDocumentsTest {
namespace {

namespace fs = std::filesystem;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

VantorSnapshot snapshotAt(double seconds) {
    VantorSnapshot s;
    s.metrics.timestamp = at(seconds);
    ProcessSample p;
    p.pid = 42;
    p.name = "cc1plus";
    p.arguments = "cc1plus -O2 /home/u/x.cpp";
    p.category = ProcessCategory::aiTask;
    s.processes = {p};
    s.aiTasks = {p};
    s.sensors = SensorReport{};
    s.health = Health{};
    s.zombies = ZombieReport{};
    s.longCPU = std::vector<LongCPUProcess>{};
    return s;
}

// Collects the top-level keys only, as a set, so a comparison ignores their order and does not
// look into nested objects. Text that is not JSON makes parse throw, which fails the test.
std::set<std::string> keysOf(const std::string& json) {
    const nlohmann::json document = nlohmann::json::parse(json);
    std::set<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it) keys.insert(it.key());
    return keys;
}

TEST(Snapshot, AFirstSampleHasEveryKeyButExtrasAndRoundTrips) {
    auto text = Json::toJson(snapshotAt(1800000000), Json::Form::store);
    ASSERT_TRUE(text);
    // longCPU holds an empty list, not nothing, so its key is written; extras was never set, so
    // its key is left out.
    EXPECT_EQ(keysOf(*text), (std::set<std::string>{"aiTasks", "apps", "assessment", "health", "longCPU", "metrics",
                                                    "processes", "sensors", "zombies"}));
    auto back = Json::fromJson<VantorSnapshot>(*text, Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->metrics.timestamp, at(1800000000));
    ASSERT_EQ(back->processes.size(), 1u);
    EXPECT_EQ(back->processes[0].arguments, "cc1plus -O2 /home/u/x.cpp");
    EXPECT_EQ(back->aiTasks[0].category, ProcessCategory::aiTask);
    EXPECT_TRUE(back->longCPU && back->longCPU->empty());
    EXPECT_FALSE(back->extras);
    // Encoding the decoded snapshot gives the same document.
    EXPECT_EQ(Json::toJson(*back, Json::Form::store), text);
}

TEST(Snapshot, OptionalPartsMayBeMissingButRequiredOnesMayNot) {
    auto full = nlohmann::json::parse(*Json::toJson(snapshotAt(1800000000), Json::Form::store));
    auto lean = full;
    // extras is absent from the full document already, and erasing a key that is not there does
    // nothing.
    for (const char* key : {"sensors", "health", "zombies", "longCPU", "extras"}) lean.erase(key);
    auto decoded = Json::fromJson<VantorSnapshot>(lean.dump(), Json::Form::store);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->sensors || decoded->health || decoded->zombies || decoded->longCPU || decoded->extras);
    for (const char* key : {"metrics", "assessment", "processes", "apps", "aiTasks"}) {
        // Each round starts from a new copy of the full document, so exactly one required key is
        // missing at a time.
        auto missing = full;
        missing.erase(key);
        EXPECT_FALSE(Json::fromJson<VantorSnapshot>(missing.dump(), Json::Form::store)) << key;
    }
}

TEST(StatusDocuments, StatusIsPrivateAndReadBackByAge) {
    TestFolder dir;
    fs::path file = dir / "status.json";
    VantorStore::saveStatus(snapshotAt(1800000000), file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(VantorStore::cachedStatus(5, file, at(1800000005)));   // exactly maxAge old
    EXPECT_FALSE(VantorStore::cachedStatus(5, file, at(1800000006)));  // a second older
    EXPECT_TRUE(VantorStore::cachedStatus(5, file, at(1799999000)));   // dated in the future
    EXPECT_FALSE(VantorStore::cachedStatus(5, dir / "missing.json", at(1800000000)));

    // JSON has no form for NaN, so this save must leave the earlier file in place. The timestamp
    // read back tells the two apart: 1800000000 is the old snapshot, 1800000100 would be the bad
    // one. The huge maximum age keeps freshness out of the question.
    VantorSnapshot bad = snapshotAt(1800000100);
    bad.processes[0].cpuPercent = std::nan("");
    VantorStore::saveStatus(bad, file);
    EXPECT_EQ(VantorStore::cachedStatus(1e9, file, at(1800000000))->metrics.timestamp, at(1800000000));
}

TEST(StatusDocuments, LineageIsNeverCreatedEmptyButAnEmptyTableClearsAnOldOne) {
    TestFolder dir;
    fs::path file = dir / "lineage.json";
    VantorStore::saveLineage({}, file);
    EXPECT_FALSE(Files::exists(file));
    VantorStore::saveLineage({{"42:1800000000", 7}}, file);
    EXPECT_EQ(VantorStore::loadLineage(file), (VantorStore::Lineage{{"42:1800000000", 7}}));
    // Now that a file with an entry exists, the empty table has to be written, or the old lineage
    // would be loaded again.
    VantorStore::saveLineage({}, file);
    EXPECT_EQ(Files::read(file), "{}");
    // Valid JSON of the wrong shape, an array where an object belongs, loads as an empty table.
    ASSERT_TRUE(Files::writeAtomically(file, "[1,2]"));
    EXPECT_TRUE(VantorStore::loadLineage(file).empty());
}

TEST(StatusDocuments, TheApplicationRunsWhileStatusIsFreshOrItsProcessIsThere) {
    TestFolder dir;
    fs::path file = dir / "status.json";
    // An empty folder in place of /proc offers no process, so the age of the status file alone
    // decides: 10 seconds counts as running, 25 does not.
    fs::path noProcesses = dir / "proc";
    fs::create_directories(noProcesses);
    VantorStore::saveStatus(snapshotAt(1800000000), file);
    EXPECT_TRUE(VantorStore::appIsRunning(file, at(1800000010), noProcesses));
    EXPECT_FALSE(VantorStore::appIsRunning(file, at(1800000025), noProcesses));

    // A live process of ours named like the application, on our data directory.
    {
        AppStandIn app(dir / "bin", {{"TAVVAN_STORE_DIR", dir.path().string()}});
        ASSERT_GT(app.pid(), 0);
        EXPECT_FALSE(VantorStore::appProcessRunning(noProcesses, dir.path()));  // a fresh status.json is no process
        bool seen = false;
        // A new child needs a moment before it can be recognised in /proc, so the check is
        // repeated every 10 ms, 6000 times at most, which is about a minute. Success ends the loop
        // at once.
        for (int i = 0; i < 6000 && !seen; ++i) {
            seen = VantorStore::appIsRunning(file, at(1800000025), ProcFs::defaultRoot) &&
                   VantorStore::appProcessRunning(ProcFs::defaultRoot, dir.path());
            if (!seen) ::usleep(10000);
        }
        EXPECT_TRUE(seen);
        EXPECT_FALSE(VantorStore::appProcessRunning(ProcFs::defaultRoot, dir / "elsewhere"));
    }
    // One on another data directory is another user's application as far as this one goes.
    AppStandIn other(dir / "bin", {{"TAVVAN_STORE_DIR", (dir / "other").string()}});
    bool seen = false;
    for (int i = 0; i < 6000 && !seen; ++i) {
        seen = VantorStore::appProcessRunning(ProcFs::defaultRoot, dir / "other");
        if (!seen) ::usleep(10000);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(VantorStore::appIsRunning(file, at(1800000025), ProcFs::defaultRoot));

    // One that has ended but is not yet collected by its parent (a zombie) is no application.
    ASSERT_EQ(::kill(other.pid(), SIGKILL), 0);
    bool zombie = false;
    for (int i = 0; i < 6000 && !zombie; ++i) {
        // In /proc/<pid>/stat the state letter follows the process name, which stands in
        // parentheses, so the closing parenthesis is part of the search. Z marks a zombie. An
        // unreadable file just means another try.
        const std::optional<std::string> stat = Files::read("/proc/" + std::to_string(other.pid()) + "/stat");
        zombie = stat && stat->find(") Z ") != std::string::npos;
        if (!zombie) ::usleep(10000);
    }
    // Without this the next check could pass or fail on a process that is still on its way out.
    ASSERT_TRUE(zombie);
    EXPECT_FALSE(VantorStore::appProcessRunning(ProcFs::defaultRoot, dir / "other"));
}

}  // namespace

}  // namespace statusDocumentsTest
