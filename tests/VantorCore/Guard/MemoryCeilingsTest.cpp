/*
 * Drives MemoryCeilings::decide with a guard record, one sample and the two ceiling settings, then
 * checks both results: the returned decision (pids to limit or unlimit, and hits) and the record,
 * which is updated in place. The record carries the state from one decision to the next, so a test
 * either fills it by hand to stand for an earlier step or passes the same one twice. Between them
 * the cases follow an entry from its first limit through the helper's answer and ceiling changes
 * to its removal.
 */
#include "VantorCore/Guard/MemoryCeilings.hpp"

#include <gtest/gtest.h>

namespace memoryCeilingsTest {
namespace {

using Limited = OverloadGuard::Limited;
using MemoryCeilings::Decision;
using MemoryCeilings::Hit;
using Pids = std::vector<std::int32_t>;

constexpr std::uint64_t GiB = 1073741824;

ProcessSample task(std::int32_t pid, std::string name, std::uint64_t bytes) {
    ProcessSample p;
    p.pid = pid;
    p.name = std::move(name);
    p.memoryBytes = bytes;
    p.category = ProcessCategory::aiTask;
    return p;
}

// Marks the processes and the guest roots as alive, so a root counts as running even when it is
// not itself in `tasks`. The pids are read before `tasks` is moved into the sample; afterwards the
// list could no longer be relied on.
MemoryCeilings::Sample sampleOf(std::vector<ProcessSample> tasks, std::map<std::int32_t, std::int32_t> guestOf = {}) {
    MemoryCeilings::Sample sample;
    for (const ProcessSample& p : tasks) sample.live.insert(p.pid);
    for (const auto& [pid, root] : guestOf) sample.live.insert(root);
    sample.limitable = std::move(tasks);
    sample.guestOf = std::move(guestOf);
    return sample;
}

// The argument order differs from the fields of Limited: `ceilingKill` comes last here but fourth
// there. `confirmed` has three states: absent while no answer is recorded, true when the ceiling
// was accepted, false when it was refused.
Limited entry(std::string name, std::uint64_t bytes, std::optional<bool> confirmed, std::optional<std::int64_t> megabytes,
              std::optional<std::int32_t> guest = std::nullopt, std::optional<bool> ceilingKill = std::nullopt) {
    return Limited{std::move(name), bytes, confirmed, ceilingKill, megabytes, guest};
}

TEST(MemoryCeilings, ANewAIProcessGetsTheOwnersCeiling) {
    OverloadGuard record;
    Decision d = MemoryCeilings::decide(record, sampleOf({task(40, "node", GiB)}), true, 8192, 0);
    EXPECT_EQ(d.limit, Pids{40});
    EXPECT_TRUE(d.unlimit.empty());
    EXPECT_TRUE(d.guestLimit.empty());
    EXPECT_EQ(d.ceilingMB, 8192);
    // The decision keeps the guest setting as given, 0, while the record below stores the value
    // that guests really get.
    EXPECT_EQ(d.guestCeilingMB, 0);
    EXPECT_EQ(record.limited.at(40), entry("node", GiB, std::nullopt, 8192));
    EXPECT_EQ(record.ceilingMB, 8192);
    EXPECT_EQ(record.guestCeilingMB, 8192);  // guests fall back to the owner's ceiling
}

TEST(MemoryCeilings, AnUnchangedCeilingIsNotAskedAgainAndKeepsTheHelpersAnswer) {
    OverloadGuard record;
    record.ceilingMB = 8192;
    record.limited[40] = entry("node", GiB, false, 8192);  // refused before
    record.limited[41] = entry("cargo", GiB, true, std::nullopt);  // absent: the record's ceiling
    Decision d = MemoryCeilings::decide(record, sampleOf({task(40, "node", 2 * GiB), task(41, "cargo", 3 * GiB)}),
                                        true, 8192, 0);
    // A refusal counts as an answer, so 40 is not asked for again at the same ceiling. The entries
    // are still refreshed: memory follows the sample, and 41's absent megabytes become 8192.
    EXPECT_TRUE(d.limit.empty());
    EXPECT_EQ(record.limited.at(40), entry("node", 2 * GiB, false, 8192));
    EXPECT_EQ(record.limited.at(41), entry("cargo", 3 * GiB, true, 8192));
}

TEST(MemoryCeilings, RaisingOrLoweringTheCeilingAsksForEveryLimitedProcessAgain) {
    for (std::int64_t now : {6144, 16384}) {
        OverloadGuard record;
        record.ceilingMB = 12288;
        record.limited[41] = entry("cargo", GiB, true, 12288);
        record.limited[40] = entry("node", GiB, false, std::nullopt);
        Decision d = MemoryCeilings::decide(record, sampleOf({task(41, "cargo", GiB), task(40, "node", GiB)}), true,
                                            now, 0);
        // The pids come out in ascending order although the sample lists 41 first. The old
        // answers, true and false alike, are cleared because they applied to 12288; 40 has no
        // megabytes of its own and is measured against the record's 12288.
        EXPECT_EQ(d.limit, (Pids{40, 41})) << now;
        EXPECT_EQ(d.ceilingMB, now);
        EXPECT_EQ(record.limited.at(41), entry("cargo", GiB, std::nullopt, now));
        EXPECT_EQ(record.limited.at(40), entry("node", GiB, std::nullopt, now));
    }
}

TEST(MemoryCeilings, CeilingZeroLiftsEveryCeiling) {
    struct Case {
        const char* what;
        bool enabled;
        std::int64_t ceiling;
    };
    for (const Case& c : {Case{"owner sets 0", true, 0}, Case{"guard switched off", false, 12288},
                          Case{"a stray negative setting", true, -5}}) {
        OverloadGuard record;
        record.ceilingMB = 12288;
        record.guestCeilingMB = 12288;
        record.limited[40] = entry("node", GiB, true, 12288);
        record.limited[77] = entry("swift", GiB, true, 12288);  // alive, no longer an AI task
        MemoryCeilings::Sample sample = sampleOf({task(40, "node", GiB)});
        // Without this, 77 would count as vanished and its entry would be dropped with no unlimit,
        // although the process still runs under a ceiling.
        sample.live.insert(77);
        Decision d = MemoryCeilings::decide(record, sample, c.enabled, c.ceiling, 0);
        EXPECT_EQ(d.unlimit, (Pids{40, 77})) << c.what;
        EXPECT_TRUE(d.limit.empty()) << c.what;
        EXPECT_TRUE(record.limited.empty()) << c.what;
        EXPECT_EQ(record.ceilingMB, 0) << c.what;
        EXPECT_EQ(d.ceilingMB, 0) << c.what;
        // With no guest setting and no owner's ceiling to fall back on, the guest value becomes
        // absent, whereas the owner's becomes 0.
        EXPECT_EQ(record.guestCeilingMB, std::nullopt) << c.what;
    }
}

TEST(MemoryCeilings, GuestProcessesGetTheGuestCeilingOrTheOwnersWithTheirRoot) {
    // Guest job 900 with child 901; 40 is the owner's.
    auto tasks = std::vector<ProcessSample>{task(901, "cc", GiB), task(40, "node", GiB), task(900, "make", GiB)};
    // Maps each guest pid to its job's root; the root maps to itself.
    std::map<std::int32_t, std::int32_t> guests{{900, 900}, {901, 900}};

    OverloadGuard record;
    Decision d = MemoryCeilings::decide(record, sampleOf(tasks, guests), true, 12288, 4096);
    EXPECT_EQ(d.guestLimit, (Pids{900, 901}));
    EXPECT_EQ(d.limit, Pids{40});
    EXPECT_EQ(d.guestCeilingMB, 4096);
    EXPECT_EQ(record.limited.at(901), entry("cc", GiB, std::nullopt, 4096, 900));
    EXPECT_EQ(record.guestCeilingMB, 4096);

    OverloadGuard noGuestCeiling;
    d = MemoryCeilings::decide(noGuestCeiling, sampleOf(tasks, guests), true, 12288, 0);
    EXPECT_EQ(d.limit, (Pids{40, 900, 901}));
    EXPECT_TRUE(d.guestLimit.empty());
    // Under the owner's ceiling the guests move to the ordinary `limit` list, but their entries
    // keep root 900, so a later hit can still be assigned to that job.
    EXPECT_EQ(noGuestCeiling.limited.at(901), entry("cc", GiB, std::nullopt, 12288, 900));

    // Guard off: the owner's ceilings go, the guest's stay.
    d = MemoryCeilings::decide(record, sampleOf(tasks, guests), false, 12288, 4096);
    EXPECT_EQ(d.unlimit, Pids{40});
    // `record` still holds the first decision, so the guests' 4096 is unchanged and is not asked
    // for again.
    EXPECT_TRUE(d.guestLimit.empty());
    EXPECT_EQ(record.limited.size(), 2u);
    EXPECT_EQ(record.ceilingMB, 0);
    EXPECT_EQ(record.guestCeilingMB, 4096);
}

TEST(MemoryCeilings, AVanishedProcessReportsAHitByTheNinetyPercentRuleOrAReportedKill) {
    constexpr std::uint64_t MiB = 1048576;
    struct Case {
        const char* what;
        Limited gone;
        std::optional<Hit> hit;
    };
    // An entry counts only if confirmed. With no exit report, the last seen memory must reach 90 %
    // of the ceiling: 7680 of 8192 MiB is 93.75 % and a hit, 7168 is 87.5 % and none. An exit
    // report overrides that rule both ways: false rules out a hit even at 7900 MiB, and true makes
    // one at 6144 MiB. A reported kill gives the larger of last seen memory and ceiling, so 6144
    // MiB is raised to 8192 MiB (8589934592 bytes) while 9000 MiB stays.
    const Case cases[] = {
        {"7.5 GB of 8 GB, no exit report", entry("node", 7680 * MiB, true, 8192), Hit{"node", 7680 * MiB, {}}},
        {"exactly 90 % of 10 GB", entry("node", 9663676416ULL, true, 10240), Hit{"node", 9663676416ULL, {}}},
        {"a byte below 90 % of 10 GB", entry("node", 9663676415ULL, true, 10240), std::nullopt},
        {"7 GB of 8 GB", entry("node", 7168 * MiB, true, 8192), std::nullopt},
        {"killed at its ceiling, last seen at 6 GB", entry("node", 6144 * MiB, true, 8192, std::nullopt, true),
         Hit{"node", 8589934592ULL, {}}},
        {"killed, last seen above its ceiling", entry("node", 9000 * MiB, true, 8192, std::nullopt, true),
         Hit{"node", 9000 * MiB, {}}},
        {"ended otherwise, at 7.9 GB", entry("node", 7900 * MiB, true, 8192, std::nullopt, false), std::nullopt},
        {"never confirmed", entry("node", 8000 * MiB, std::nullopt, 8192), std::nullopt},
        {"refused", entry("node", 8000 * MiB, false, 8192, std::nullopt, true), std::nullopt},
        {"the record's ceiling stands for an absent one", entry("node", 3700 * MiB, true, std::nullopt),
         Hit{"node", 3700 * MiB, {}}},
        {"a guest's process", entry("cc", 4000 * MiB, true, 4096, 900), Hit{"cc", 4000 * MiB, 900}},
    };
    for (const Case& c : cases) {
        OverloadGuard record;
        // Differs on purpose from the 8192 passed to `decide`: an entry without megabytes is
        // judged by the ceiling recorded earlier. 3700 MiB is about 90.3 % of 4096 but only 45 %
        // of 8192, so using the new value would lose the hit.
        record.ceilingMB = 4096;
        record.limited[55] = c.gone;
        Decision d = MemoryCeilings::decide(record, sampleOf({}), true, 8192, 0);
        if (c.hit) {
            EXPECT_EQ(d.hits, std::vector<Hit>{*c.hit}) << c.what;
        } else {
            EXPECT_TRUE(d.hits.empty()) << c.what;
        }
        EXPECT_TRUE(record.limited.empty()) << c.what;
        EXPECT_TRUE(d.unlimit.empty()) << c.what;  // a gone process has nothing to lift
    }
}

TEST(MemoryCeilings, APidSampledAgainAfterItsExitWasReportedIsANewProcess) {
    OverloadGuard record;
    record.ceilingMB = 8192;
    // The exit report is what tells a reused pid from a process that kept running: 40 is live in
    // the sample, yet its old entry is closed with a hit, raised from 2 GiB to the 8 GiB ceiling,
    // before the new process is entered. 41 has no report and keeps its confirmed entry.
    record.limited[40] = entry("node", 2 * GiB, true, 8192, std::nullopt, true);  // ended at its ceiling
    record.limited[41] = entry("cargo", GiB, true, 8192);                         // still running
    Decision d = MemoryCeilings::decide(record, sampleOf({task(40, "rustc", GiB), task(41, "cargo", GiB)}), true,
                                        8192, 0);
    EXPECT_EQ(d.hits, (std::vector<Hit>{Hit{"node", 8589934592ULL, {}}}));
    EXPECT_EQ(d.limit, Pids{40});  // the new process under the reused pid gets its own ceiling
    EXPECT_EQ(record.limited.at(40), entry("rustc", GiB, std::nullopt, 8192));
    EXPECT_EQ(record.limited.at(41), entry("cargo", GiB, true, 8192));
}

TEST(MemoryCeilings, NoCeilingAtAllWhileTheHelperIsNotReady) {
    OverloadGuard record;
    Decision d = MemoryCeilings::decide(record, sampleOf({task(40, "node", GiB)}), true, 0, 0);
    // Ceilings of 0 with nothing limited leave both the decision and the record empty, so there is
    // no state to keep.
    EXPECT_EQ(d, Decision{});
    EXPECT_TRUE(record.limited.empty());
    EXPECT_FALSE(record.hasState());
}

}  // namespace

}  // namespace memoryCeilingsTest
