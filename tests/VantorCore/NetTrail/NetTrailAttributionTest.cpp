/*
 * Checks how a process id is traced to the agent session it belongs to, by walking up its parents,
 * and how few process reads that takes. Table stands in for the system's process list: it hands
 * NetTrailAttribution three reader callbacks and counts their calls, so the tests can tell a
 * cached answer from a fresh walk. The cache tests therefore note basicReads, repeat a lookup on
 * the same attribution and compare the difference. The last test reads arguments and the working
 * folder through NetTrailProcesses from a folder laid out like /proc.
 */
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace netTrailAttributionTest {

namespace {

// A process table of the test's own; counts what the attribution reads.
struct Table {
    std::map<std::int32_t, ProcessReading> processes;
    std::map<std::int32_t, std::string> arguments;  // a missing pid cannot be read
    int basicReads = 0;
    int argumentReads = 0;
    int folderReads = 0;

    // Start ticks are derived from the pid, so session keys are predictable: pid 10 gives 1010 and
    // the key "claude-10-1010". Empty arguments are not stored, which makes reading them fail
    // instead of returning an empty text; the test of incomplete walks depends on that.
    void add(std::int32_t pid, std::int32_t ppid, const std::string& name, std::string arguments = {}) {
        ProcessReading r;
        r.pid = pid;
        r.ppid = ppid;
        r.name = name;
        r.startTicks = 1000 + static_cast<std::uint64_t>(pid);
        processes[pid] = r;
        if (!arguments.empty()) this->arguments[pid] = std::move(arguments);
    }

    // The readers capture this table by pointer, so it must outlive the attribution and stay in
    // place. Processes added to it later are visible to an attribution made earlier.
    NetTrailAttribution attribution() {
        return NetTrailAttribution(
            {"claude", "codex"}, {"claude-code", "@openai/codex", "aider"},
            {
                [this](std::int32_t pid) -> std::optional<ProcessReading> {
                    // Counted before the lookup, so an attempt to read a process that does not
                    // exist counts as a read too.
                    ++basicReads;
                    auto found = processes.find(pid);
                    if (found == processes.end()) return std::nullopt;
                    return found->second;
                },
                [this](std::int32_t pid) -> std::optional<std::string> {
                    ++argumentReads;
                    auto found = arguments.find(pid);
                    if (found == arguments.end()) return std::nullopt;
                    return found->second;
                },
                [this](std::int32_t pid) -> std::optional<std::string> {
                    ++folderReads;
                    return "/work/" + std::to_string(pid);
                },
            });
    }
};

// Zero and negative pids leave the counters alone even when counting is asked for. Of the two
// lookups of pid 77, only the one passing true is counted, so both counters end at 1.
TEST(NetTrailAttribution, CountsOnlyCountedLookupsOfRealPids) {
    Table t;
    NetTrailAttribution a = t.attribution();
    EXPECT_FALSE(a.session(0, true));
    EXPECT_FALSE(a.session(-5, true));
    EXPECT_EQ(a.counters(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    EXPECT_FALSE(a.session(77, true));  // unreadable
    EXPECT_FALSE(a.session(77, false));
    EXPECT_EQ(a.counters(), std::make_pair(std::int64_t{1}, std::int64_t{1}));
}

TEST(NetTrailAttribution, NamesTheAgentParentAndAnswersAgainFromTheCache) {
    Table t;
    t.add(10, 1, "claude");
    t.add(20, 10, "curl");
    NetTrailAttribution a = t.attribution();
    std::optional<NetTrailSession> s = a.session(20, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (NetTrailSession{"claude", 10, 1010, "/work/10", std::nullopt, std::nullopt}));
    EXPECT_EQ(s->key(), "claude-10-1010");
    int reads = t.basicReads;
    EXPECT_EQ(a.session(20, true), s);
    EXPECT_EQ(t.basicReads, reads + 1);  // the process itself only, for its key
    EXPECT_EQ(t.folderReads, 1);
    // Another process of the same agent reads its folder from the folder map.
    t.add(21, 10, "git");
    // The walk from 21 is new, but it ends at the same agent, so the session is equal to the
    // earlier one and the folder count stays at 1.
    EXPECT_EQ(a.session(21, false), s);
    EXPECT_EQ(t.folderReads, 1);
}

// The agent sits at pid 30 and its child 31 is looked up, so each case also passes through a
// parent. Matching text is turned into the agent's name: "claude-code" gives "claude" and
// "@openai/codex" gives "codex", while "aider" stands for itself. A version suffix as in
// python3.12 does not stop a program from counting as an interpreter.
TEST(NetTrailAttribution, InterpretersAreAgentsByTheirArguments) {
    struct Case {
        const char* name;
        const char* arguments;
        std::optional<std::string> agent;
    } cases[] = {
        {"node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js", "claude"},
        {"node", "node /opt/@openai/codex/bin/codex.js", "codex"},
        {"python3.12", "python3.12 -m aider --model x", "aider"},
        {"node", "node server.js", std::nullopt},
        {"ruby", "ruby claude-code", std::nullopt},  // not an interpreter of the list
    };
    for (const Case& c : cases) {
        Table t;
        t.add(30, 1, c.name, c.arguments);
        t.add(31, 30, "sh");
        std::optional<NetTrailSession> s = t.attribution().session(31, true);
        EXPECT_EQ(s ? std::optional(s->agent) : std::nullopt, c.agent) << c.name << " " << c.arguments;
    }
}

// The walk from 12 meets the node process first, whose arguments would make it "claude", but goes
// on to pid 10 and lets the agent found there replace it.
TEST(NetTrailAttribution, TheOutermostAgentWins) {
    Table t;
    t.add(10, 1, "codex");
    t.add(11, 10, "node", "node claude-code/cli.js");
    t.add(12, 11, "curl");
    std::optional<NetTrailSession> s = t.attribution().session(12, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->agent, "codex");
    EXPECT_EQ(s->pid, 10);
}

TEST(NetTrailAttribution, IncompleteWalksAreAskedAgainButFoundSessionsAreKept) {
    Table t;
    // The node process might be an agent, and without its arguments that stays undecided. Keeping
    // "no session" would make a passing read failure permanent for the process.
    t.add(40, 1, "node");  // its arguments cannot be read
    t.add(41, 40, "sh");
    NetTrailAttribution a = t.attribution();
    EXPECT_FALSE(a.session(41, true));
    int reads = t.basicReads;
    EXPECT_FALSE(a.session(41, true));
    EXPECT_GT(t.basicReads, reads + 1);  // walked again

    // A parent that cannot be read above an agent: the session is kept.
    Table u;
    // Pid 49 is not in the table, so the walk breaks off above the agent. The session already
    // found is good enough to keep, and the repeated lookup costs a single read.
    u.add(50, 49, "claude");
    u.add(51, 50, "sh");
    NetTrailAttribution b = u.attribution();
    ASSERT_TRUE(b.session(51, true));
    reads = u.basicReads;
    ASSERT_TRUE(b.session(51, true));
    EXPECT_EQ(u.basicReads, reads + 1);
    // Without an agent below the unreadable parent: nothing is kept.
    u.add(60, 59, "sh");
    EXPECT_FALSE(b.session(60, true));
    reads = u.basicReads;
    EXPECT_FALSE(b.session(60, true));
    // The two reads are pid 60 itself and the failed attempt at its parent 59.
    EXPECT_EQ(u.basicReads, reads + 2);
}

// Pids 70 and 71 are each other's parent. Unlike a failed read, a loop gives a final answer, so
// the repeated lookup reads only the process itself.
TEST(NetTrailAttribution, LoopsAndLongChainsEndTheWalkAsComplete) {
    Table t;
    t.add(70, 71, "sh");
    t.add(71, 70, "sh");
    NetTrailAttribution a = t.attribution();
    EXPECT_FALSE(a.session(70, true));
    int reads = t.basicReads;
    EXPECT_FALSE(a.session(70, true));
    EXPECT_EQ(t.basicReads, reads + 1);  // the none was kept

    // An agent at the 41st place is never seen.
    Table deep;
    deep.add(100, 1, "claude");
    // Pids 140 down to 101 are 40 shells, which puts the agent at place 41 of the walk from 140.
    // Starting from 139 it is at place 40 and still found.
    for (std::int32_t pid = 101; pid <= 140; ++pid) deep.add(pid, pid - 1, "sh");
    EXPECT_FALSE(deep.attribution().session(140, true));
    EXPECT_TRUE(deep.attribution().session(139, true));
}

TEST(NetTrailAttribution, TheCacheIsEmptiedWhenItPassesItsLimit) {
    // Every process under one shell: a miss reads two processes, a hit one.
    const auto limit = static_cast<std::int32_t>(NetTrailAttribution::cacheLimit);
    Table t;
    t.add(1'000'000, 1, "sh");
    for (std::int32_t pid = 2; pid < 2 + limit + 1; ++pid) t.add(pid, 1'000'000, "sh");
    NetTrailAttribution a = t.attribution();
    // This fills the cache exactly to its limit with pids 2 to limit + 1. One more process, pid
    // limit + 2, is already in the table for the lookup that goes past it.
    for (std::int32_t pid = 2; pid < 2 + limit; ++pid) a.session(pid, false);
    int reads = t.basicReads;
    a.session(2, false);
    EXPECT_EQ(t.basicReads, reads + 1);  // still kept
    a.session(2 + limit, false);         // the 20,001st answer empties the cache, itself included
    reads = t.basicReads;
    a.session(2 + limit, false);
    a.session(2, false);
    // Two misses at two reads each, the process and the shared shell. Had either answer survived,
    // the difference would be smaller.
    EXPECT_EQ(t.basicReads, reads + 4);
}

TEST(NetTrailProcesses, ReadsAllArgumentsAndTheWorkingFolder) {
    TestFolder root;
    std::filesystem::create_directories(root / "42");
    // The length of 9 keeps the zero bytes that separate the arguments: 5 for "node", 2 each for
    // "x" and "y". The temporary stream is closed at the end of the statement, so the content is
    // on disk before it is read. The final zero byte must not become a trailing space.
    std::ofstream(root / "42" / "cmdline", std::ios::binary) << std::string("node\0x\0y\0", 9);
    EXPECT_EQ(NetTrailProcesses::arguments(root.path(), 42), "node x y");
    // The link's target does not need to exist, because the folder is the path the link names.
    std::filesystem::create_directory_symlink("/work/project", root / "42" / "cwd");
    EXPECT_EQ(NetTrailProcesses::folder(root.path(), 42), "/work/project");
    EXPECT_FALSE(NetTrailProcesses::folder(root.path(), 43));
    EXPECT_FALSE(NetTrailProcesses::arguments(root.path(), 43));

    // The line is five bytes longer than the limit and must be cut to exactly the limit, not
    // rejected.
    std::string longLine = "node " + std::string(NetTrailProcesses::argumentsLimit, 'a');
    std::ofstream(root / "42" / "cmdline", std::ios::binary | std::ios::trunc) << longLine;
    EXPECT_EQ(NetTrailProcesses::arguments(root.path(), 42)->size(), NetTrailProcesses::argumentsLimit);
}

}  // namespace

}  // namespace netTrailAttributionTest
