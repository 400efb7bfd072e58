/*
 * Checks the load status in its three shapes: the status Table, the advice sentences and the
 * one-line summary. All start from a snapshot, either the overloaded fixture or the calm one from
 * bare(), which a test then changes in the one point it is about. status and advice also read the
 * guard state and the free-space history from a store folder, so those files have to be written
 * before the call. The asking agent's pid decides which processes are called yours, and it may be
 * handed over as a value or as a function that finds it.
 */
#include "VantorCore/Compact/CompactStatus.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/Documents.hpp"

#include "CompactFixtures.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Compact;

namespace compactStatusTest {
namespace {

constexpr std::int64_t GiB = 1073741824;

Date iso(const char* text) { return *IsoDate::parse(text); }

// The overloaded snapshot of the fixtures with a guard that slows two processes and a
// free-space history of the boot volume, asked by agent 4242.
struct Overloaded {
    // Must stay declared before around, whose initializer calls store.path(); members are
    // initialized in the order of their declaration.
    TestFolder store;
    VantorSnapshot snapshot = CompactFixtures::record<VantorSnapshot>("snapshot-overloaded.json");
    Surroundings around{4242, store.path(), iso("2026-12-16T03:00:00Z")};

    Overloaded() {
        OverloadGuard guard;
        guard.slowing = true;
        // Two pids, which the advice repeats as "2 now".
        guard.demoted = {5001, 5002};
        guard.save(store.path());
        // The points lie 7 days 2 hours and 15 days 3 hours before the time in around, the newer
        // one first.
        writeJSON(std::vector<DiskHistory::FreePoint>{{iso("2026-12-09T01:00:00Z"), "/", 40 * GiB},
                                                      {iso("2026-12-01T00:00:00Z"), "/", 50 * GiB}},
                  DiskHistory::freeFile(store.path()));
    }
};

// Comparing whole key sets makes a test fail on an unexpected key as well as on a missing one.
std::set<std::string> keys(const Table& t) {
    std::set<std::string> out;
    for (const auto& [k, v] : t) out.insert(k);
    return out;
}

// A calm snapshot with nothing optional in it.
VantorSnapshot bare() {
    // Fields not set here keep their defaults, and tests below rely on that: there are no volumes,
    // no long-CPU list and no heavy tasks, and the level is ok.
    VantorSnapshot s;
    s.metrics.timestamp = iso("2026-12-16T02:54:01Z");
    s.metrics.cpu.freeCores = 3.0;
    s.metrics.cpu.logicalCores = 4;
    s.metrics.memory.totalBytes = 16ULL * GiB;
    s.metrics.memory.usedBytes = 12ULL * GiB + GiB / 2;
    s.metrics.thermalState = "nominal";
    return s;
}

}  // namespace

TEST(CompactStatus, GoldenAnswersOfAnOverloadedSnapshot) {
    Overloaded f;
    // The number is the limit for the process lists; 0 asks for the short form, which leaves those
    // lists out.
    EXPECT_EQ(json(status(f.snapshot, 10, f.around)), CompactFixtures::text("status-overloaded-10.json"));
    EXPECT_EQ(json(status(f.snapshot, 0, f.around), true), CompactFixtures::text("status-overloaded-0.pretty.json"));
    EXPECT_EQ(line(f.snapshot),
              "Mac load OVERLOADED: Health 72/100. CPU 13% (3.0 of 8 cores free), memory 12.5/16 GB, pressure "
              "warning, disk 30 GB free, thermal fair, CPU 71 °C. Parallel heavy jobs now: 1, build threads: 2.");
}

TEST(CompactStatus, ShortFormHoldsThePermanentKeysAndWhatApplies) {
    TestFolder store;
    const Surroundings around{std::nullopt, store.path(), iso("2026-12-16T03:00:00Z")};
    const std::set<std::string> permanent{"time", "level", "reasons", "recommended_parallel_jobs",
                                          "recommended_build_threads", "advice", "cpu", "memory", "disks", "thermal",
                                          "hung_processes", "low_power_mode"};
    EXPECT_EQ(keys(status(bare(), 0, around)), permanent);

    // Without an asking agent the long form has no "your_agent_pid" but an empty list of
    // quit candidates; three AI tasks under a limit of 10 are all listed.
    VantorSnapshot s = bare();
    s.aiTasks.resize(3);
    Table t = status(s, 10, around);
    std::set<std::string> expected = permanent;
    expected.insert({"top_processes", "ai_tasks", "owner_apps_quit_candidates"});
    EXPECT_EQ(keys(t), expected);
    EXPECT_EQ(t["ai_tasks"].list().size(), 3u);
    EXPECT_EQ(t["owner_apps_quit_candidates"], Value(List{}));
}

TEST(CompactStatus, DiskLowBelowThirtyGiBOfTheBootVolume) {
    TestFolder store;
    const Surroundings around{std::nullopt, store.path(), iso("2026-12-16T03:00:00Z")};
    VantorSnapshot s = bare();
    // The big volume comes first and has a single byte free, yet raises no alarm: only the volume
    // at "/" counts. Exactly 30 GiB is still enough, one byte less is low.
    s.metrics.volumes = {{"/mnt/big", "big", 100 * GiB, 1}, {"/", "root", 100 * GiB, 30 * GiB}};
    EXPECT_FALSE(status(s, 0, around).count("disk_low"));
    s.metrics.volumes[1].freeBytes = 30 * GiB - 1;
    Table t = status(s, 0, around);
    // Stops the test here if the key is missing; otherwise the next check would ask for a table
    // where there is none.
    ASSERT_TRUE(t.count("disk_low"));
    // No history: no change figures.
    EXPECT_EQ(keys(t["disk_low"].table()), (std::set<std::string>{"free_gb", "total_gb", "next"}));
}

TEST(CompactStatus, LongCPUEntriesAndSentencesAreCapped) {
    TestFolder store;
    VantorSnapshot s = bare();
    s.longCPU.emplace();
    // Twelve entries, alternating: six user apps with even numbers and six AI tasks with odd ones.
    // long_cpu keeps eight of them, and each sentence names four of its six.
    for (int i = 0; i < 12; ++i) {
        LongCPUProcess p;
        p.pid = 100 + i;
        p.name = "p" + std::to_string(i);
        p.category = i % 2 ? ProcessCategory::aiTask : ProcessCategory::userApp;
        // Set on the user apps too, to show that being orphaned does not make them the agent's to
        // stop.
        p.orphaned = true;
        // Cut, not rounded: 99.9 is told as 99%.
        p.averageCPU = 99.9;
        p.minutes = 3;
        s.longCPU->push_back(p);
    }
    Table t = status(s, 0, Surroundings{std::nullopt, store.path(), iso("2026-12-16T03:00:00Z")});
    EXPECT_EQ(t["long_cpu"].list().size(), 8u);
    // Orphaned AI tasks are "mine" for everybody; user apps never are.
    const List& advice = t["advice"].list();
    ASSERT_EQ(advice.size(), 2u);
    EXPECT_EQ(advice[0],
              Value("Your AI processes have kept a core busy for minutes: p1 pid 101 (99% for 3 min), p3 pid 103 (99% "
                    "for 3 min), p5 pid 105 (99% for 3 min), p7 pid 107 (99% for 3 min). If one is stuck or no longer "
                    "needed, stop it (kill_ai_process)."));
    EXPECT_EQ(advice[1], Value("Busy for minutes (not yours to stop): p0 pid 100 (99% for 3 min), p2 pid 102 (99% for 3 "
                               "min), p4 pid 104 (99% for 3 min), p6 pid 106 (99% for 3 min). If it slows your work, "
                               "tell the owner."));
}

TEST(CompactStatus, HeavyTaskSentencesOnlyAboveOk) {
    Overloaded f;
    std::vector<std::string> sentences = advice(f.snapshot, 4242, f.around.storeDirectory);
    // An assertion that ends the test, since the checks below index up to 6.
    ASSERT_EQ(sentences.size(), 7u);
    EXPECT_EQ(sentences[0], "Tavrin Kelvane runs AI processes at background priority while the Mac is overloaded (2 "
                            "now). Start nothing heavy.");
    EXPECT_EQ(sentences[1], "Memory is tight: run one heavy job at a time.");
    EXPECT_EQ(sentences[4], "Your session's heavy processes: cargo pid 5001 (180% CPU, 2048 MB). Stop those you no "
                            "longer need (kill_ai_process).");
    EXPECT_EQ(sentences[5], "Orphaned AI processes (their agent exited): node pid 5002 (95% CPU, 512 MB). Safe to stop.");
    // Agent pids in text order; the process without an agent counts but names none.
    EXPECT_EQ(sentences[6], "Other AI sessions (agent pid 1200, 987) are running heavy work (3 processes): do not stop "
                            "them; pace yourself.");

    // At ok the three sentences about heavy tasks go (yours, orphaned, other sessions) and four of
    // seven remain. The guard line is one of these, which is why the broken file below brings the
    // count to three.
    f.snapshot.assessment.level = LoadLevel::ok;
    sentences = advice(f.snapshot, 4242, f.around.storeDirectory);
    EXPECT_EQ(sentences.size(), 4u);

    // A guard file that does not decode only drops the guard line.
    VantorStore::writeDocumentBytes(OverloadGuard::url(f.store.path()), "{\"slowing\":true}");
    EXPECT_EQ(advice(f.snapshot, 4242, f.store.path()).size(), 3u);

    // Busy is enough to bring the heavy tasks back. With one task left and no agent pid on it, the
    // sentence drops the parentheses instead of showing empty ones.
    f.snapshot.assessment.level = LoadLevel::busy;
    f.snapshot.assessment.heavyAITasks.resize(1);
    f.snapshot.assessment.heavyAITasks[0].agentPid.reset();
    EXPECT_EQ(advice(f.snapshot, std::nullopt, f.store.path()).back(),
              "Other AI sessions are running heavy work (1 processes): do not stop them; pace yourself.");
}

// The asking agent is looked for once, and only when a sentence depends on it; the
// sentences are those of the agent handed in.
TEST(CompactStatus, TheAskingAgentIsLookedForOnlyWhenASentenceDependsOnIt) {
    Overloaded f;
    int looks = 0;
    const std::function<std::optional<std::int32_t>()> findMe = [&] {
        ++looks;
        return std::optional<std::int32_t>(4242);
    };
    // Only the left call uses findMe. The right one is handed the pid, so it supplies the expected
    // sentences without adding to looks.
    EXPECT_EQ(advice(f.snapshot, findMe, f.store.path()), advice(f.snapshot, 4242, f.store.path()));
    EXPECT_EQ(looks, 1);

    // Long-CPU entries and heavy tasks that name no agent need none.
    looks = 0;
    // Takes the agent pid from both sources that could call for a look; leaving it in either one
    // would make the count 1.
    if (f.snapshot.longCPU)
        for (LongCPUProcess& entry : *f.snapshot.longCPU) entry.agentPid.reset();
    for (ProcessSample& task : f.snapshot.assessment.heavyAITasks) task.agentPid.reset();
    EXPECT_EQ(advice(f.snapshot, findMe, f.store.path()), advice(f.snapshot, 4242, f.store.path()));
    EXPECT_EQ(looks, 0);

    // At ok the heavy tasks are not told, so one naming an agent needs none either.
    f.snapshot.assessment.level = LoadLevel::ok;
    // Puts a pid back on a heavy task, so that it is the level, not a lack of pids, that spares
    // the look.
    if (!f.snapshot.assessment.heavyAITasks.empty()) f.snapshot.assessment.heavyAITasks[0].agentPid = 4242;
    EXPECT_EQ(advice(f.snapshot, findMe, f.store.path()), advice(f.snapshot, 4242, f.store.path()));
    EXPECT_EQ(looks, 0);
}

TEST(CompactStatus, ProcessEntriesCutCommandsAfterHidingSecrets) {
    ProcessSample p;
    p.pid = 7;
    p.name = "tool";
    p.category = ProcessCategory::aiTask;
    p.agentPid = 42;
    p.arguments = std::string(160, 'a');
    // The task's agentPid equals the asking 42, which makes the session "yours" and the process
    // killable. Asked by 43, the same process is "other" and must not be offered for stopping.
    Table t = process(p, 42);
    EXPECT_EQ(t["command"], Value(std::string(160, 'a')));
    EXPECT_EQ(t["session"], Value("yours"));
    EXPECT_EQ(t["killable_by_ai"], Value(true));
    // 160 characters pass unchanged; the 161st is replaced by an ellipsis, so a cut command is one
    // character longer than the limit.
    p.arguments += "b";
    EXPECT_EQ(process(p, 43)["command"], Value(std::string(160, 'a') + "…"));
    EXPECT_EQ(process(p, 43)["session"], Value("other"));
    EXPECT_EQ(process(p, 43)["killable_by_ai"], Value(false));

    // The secret is hidden before the cut, so a cut never leaves part of it.
    p.arguments = "deploy --token " + std::string(200, 'x');
    // The text has 215 characters; a cut at 160 made first would leave 145 of the token's. Hidden
    // first, it shrinks to 18 and needs no cut, hence no ellipsis.
    EXPECT_EQ(process(p, 42)["command"], Value("deploy --token ***"));
    p.arguments.clear();
    EXPECT_FALSE(process(p, 42).count("command"));
}

TEST(CompactStatus, LineWithoutBootVolumeSensorsOrHealth) {
    // Parts without data are left out with their labels: health, disk and temperature. The CPU
    // share is not worked out from the free cores: it reads 0% although one of the 4 cores is not
    // free.
    EXPECT_EQ(line(bare()), "Mac load OK: CPU 0% (3.0 of 4 cores free), memory 12.5/16 GB, pressure normal, thermal "
                            "nominal. Parallel heavy jobs now: 0, build threads: 1.");
}

}  // namespace compactStatusTest
