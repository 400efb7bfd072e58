#include "TermCore/Gateway/OutputRing.hpp"
#include "TermCore/Gateway/RemoteJobs.hpp"

#include "MarkedProcesses.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace remoteJobsTest {
namespace {

using Term::RemoteJobs;

TEST(OutputRing, KeepsTheLastBytesAndCountsTheDroppedOnes) {
    struct Case {
        std::vector<std::string> appends;
        std::uint64_t dropped;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {{"abc"}, 0, "abc"},
        {{"abcd", "ef"}, 0, "abcdef"},
        {{"abcd", "efgh"}, 2, "cdefgh"},               // wraps around
        {{"abcdefghij"}, 4, "efghij"},                 // one write longer than the ring
        {{"ab", "cdef", "gh", "ijklm"}, 7, "hijklm"},  // wraps twice
    };
    for (const Case& c : cases) {
        Term::OutputRing ring(6);
        for (const std::string& a : c.appends) ring.append(a);
        EXPECT_EQ(ring.dropped(), c.dropped) << c.kept;
        EXPECT_EQ(ring.read(0, 100), c.kept);
        EXPECT_EQ(ring.read(ring.dropped() + 1, 2), c.kept.substr(1, 2));
    }
}

class RemoteJobsTest : public ::testing::Test {
protected:
    RemoteJobs jobs{TAVVAN_BINARY};
    TestFolder folder;
    std::string cwd() const { return folder.path().string(); }
};

TEST_F(RemoteJobsTest, ThreeMillionBytesKeepTheLastMebibyteAndPageIt) {
    RemoteJobs::Snapshot s = jobs.start("head -c 3000000 /dev/zero | tr '\\0' a", cwd(), "g", 60);
    ASSERT_FALSE(s.running);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.total, 3'000'000);
    RemoteJobs::Snapshot page = jobs.output(s.id, "g", 0, 0);
    EXPECT_EQ(page.from, 1'951'424);
    EXPECT_EQ(page.to, 2'051'424);
    const std::string head = "[1951424 earlier bytes were dropped: the job keeps its last 1 MB]\n";
    const std::string tail = "\n[more output: command_output with from 2051424]";
    ASSERT_TRUE(page.text.starts_with(head));
    ASSERT_TRUE(page.text.ends_with(tail));
    EXPECT_EQ(page.text.size(), head.size() + 100'000 + tail.size());
    // Past the total: an empty page at the total.
    RemoteJobs::Snapshot beyond = jobs.output(s.id, "g", 4'000'000, 0);
    EXPECT_EQ(beyond.from, 3'000'000);
    EXPECT_EQ(beyond.to, 3'000'000);
}

TEST_F(RemoteJobsTest, ExitStatusesInputAndOutputWaitingForMore) {
    struct Case {
        const char* command;
        int exit;
    };
    for (const Case& c : std::vector<Case>{{"exit 3", 3}, {"kill -9 $$", 137}, {"echo é; printf '\\xff'", 0}}) {
        RemoteJobs::Snapshot s = jobs.start(c.command, cwd(), "g", 30);
        EXPECT_FALSE(s.running) << c.command;
        EXPECT_EQ(s.exitCode, c.exit) << c.command;
    }
    RemoteJobs::Snapshot reader = jobs.start("read line; echo \"got $line\"; sleep 1000", cwd(), "g", 0);
    EXPECT_TRUE(reader.running);
    const std::int64_t total = reader.total;
    jobs.input(reader.id, "g", "hello", true);
    RemoteJobs::Snapshot more = jobs.output(reader.id, "g", total, 30);
    EXPECT_EQ(more.text, "got hello\n");
    EXPECT_TRUE(more.running);
    EXPECT_EQ(jobs.stop(reader.id, "g", true).rfind("Sent SIGKILL to job " + reader.id, 0), 0u);
    RemoteJobs::Snapshot ended = jobs.output(reader.id, "g", std::nullopt, 30);
    EXPECT_FALSE(ended.running);
    EXPECT_THROW(
        {
            try {
                jobs.input(reader.id, "g", "x", false);
            } catch (const RemoteJobs::Failure& f) {
                EXPECT_STREQ(f.what(), ("Job " + reader.id + " has ended.").c_str());
                throw;
            }
        },
        RemoteJobs::Failure);
    EXPECT_EQ(jobs.stop(reader.id, "g", false), "Job " + reader.id + " had already ended (exit 137).");
}

TEST_F(RemoteJobsTest, AnotherGrantFindsNothingAndAGrantRunsAtMostSixteen) {
    RemoteJobs::Snapshot mine = jobs.start("sleep 1000", cwd(), "a", 0);
    auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const RemoteJobs::Failure& f) {
            return std::string(f.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(failure([&] { jobs.output(mine.id, "b", 0, 0); }),
              "No job " + mine.id + " of this connection (command_list shows them).");
    EXPECT_EQ(failure([&] { jobs.input(mine.id, "b", "x", true); }), "No job " + mine.id + " of this connection.");
    EXPECT_EQ(failure([&] { jobs.stop(mine.id, "b", true); }), "No job " + mine.id + " of this connection.");
    EXPECT_TRUE(jobs.list("b").empty());
    for (int i = 1; i < 16; ++i) jobs.start("sleep 1000", cwd(), "a", 0);
    EXPECT_EQ(failure([&] { jobs.start("true", cwd(), "a", 0); }),
              "Too many commands of this connection still run (command_list shows them).");
    EXPECT_FALSE(jobs.start("true", cwd(), "b", 10).running);  // another grant still may
    const std::vector<std::string> listed = jobs.list("a");
    ASSERT_EQ(listed.size(), 16u);
    EXPECT_TRUE(listed[0].starts_with(mine.id + "  running ")) << listed[0];
    EXPECT_TRUE(listed[0].ends_with(" s  0 bytes  " + cwd() + "  sleep 1000")) << listed[0];
    for (const std::string& line : listed) jobs.stop(line.substr(0, line.find(' ')), "a", true);
    EXPECT_EQ(failure([&] { jobs.start("true", "/nonexistent/folder", "a", 0); }).rfind("Could not start the command: ", 0),
              0u);
}

TEST_F(RemoteJobsTest, TheListShowsACommandsFirstHundredAndTwentyCharactersWhateverTheirBytes) {
    std::string letters;  // two bytes each
    for (int i = 0; i < 150; ++i) letters += "я";
    jobs.start(": " + letters, cwd(), "g", 10);
    const std::vector<std::string> listed = jobs.list("g");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].ends_with("  " + cwd() + "  : " + letters.substr(0, 118 * 2))) << listed[0];
}

TEST_F(RemoteJobsTest, StopReachesAGrandchildInASessionOfItsOwn) {
    RemoteJobs::Snapshot s = jobs.start("setsid sleep 1000 & echo $!; wait", cwd(), "g", 0);
    RemoteJobs::Snapshot printed = jobs.output(s.id, "g", 0, 30);
    ASSERT_FALSE(printed.text.empty());
    const pid_t grandchild = std::stoi(printed.text);
    ASSERT_TRUE(ProcessSignals::startTicks(grandchild));
    EXPECT_EQ(jobs.stop(s.id, "g", false).rfind("Sent SIGTERM to job " + s.id, 0), 0u);
    EXPECT_TRUE(waitFor([&] { return !ProcessSignals::startTicks(grandchild); }, 30));
    EXPECT_FALSE(jobs.output(s.id, "g", std::nullopt, 30).running);
}

TEST(RemoteJobsLeaf, AForcedStopReachesWhatLeftTheTreeAndTheGroupThroughTheJobsLeaf) {
    // A cgroup tree laid out like the kernel's; the test says which processes the leaf holds.
    TestFolder cgroups;
    std::vector<std::string> leaves;
    RemoteJobs jobs(
        TAVVAN_BINARY, [&](pid_t, const std::string& job) -> std::optional<std::string> {
            const std::string leaf = "/jobs/" + job;
            std::filesystem::create_directories(cgroups.path() / ("jobs/" + job));
            for (const char* file : {"cgroup.procs", "cgroup.kill"}) std::ofstream(cgroups.path() / ("jobs/" + job) / file);
            leaves.push_back(leaf);
            return leaf;
        },
        Cgroups::Roots{cgroups.path()});
    TestFolder folder;
    // The subshell ends at once: its setsid child is neither below the job nor in its group.
    RemoteJobs::Snapshot s = jobs.start("(setsid sleep 1000 & echo $!); sleep 1000", folder.path().string(), "g", 0);
    RemoteJobs::Snapshot printed = jobs.output(s.id, "g", 0, 30);
    ASSERT_FALSE(printed.text.empty());
    const pid_t escaped = std::stoi(printed.text);
    ASSERT_EQ(leaves, std::vector<std::string>{"/jobs/" + s.id});
    std::ofstream(cgroups.path() / ("jobs/" + s.id) / "cgroup.procs") << escaped << "\n";

    EXPECT_EQ(jobs.stop(s.id, "g", true).rfind("Sent SIGKILL to job " + s.id, 0), 0u);
    EXPECT_TRUE(waitFor([&] { return !ProcessSignals::startTicks(escaped); }, 30));
    std::ifstream kill(cgroups.path() / ("jobs/" + s.id) / "cgroup.kill");
    std::string written;
    kill >> written;
    EXPECT_EQ(written, "1");
    EXPECT_FALSE(jobs.output(s.id, "g", std::nullopt, 30).running);
}

// An assistant's command on a machine whose user has no service manager (root, a container,
// many CI machines): nothing but the job itself holds what the command starts. Every process
// of a job carries a mark of this test in its environment, so what escaped is found wherever
// it went.
class RemoteJobsWithoutAScope : public ::testing::Test {
protected:
    RemoteJobs jobs{TAVVAN_BINARY, [](pid_t, const std::string&) { return std::optional<std::string>(); }, Cgroups::Roots{}};
    TestFolder folder;
    const std::string mark = freshMark("TAVRIN_TEST_MARK");

    RemoteJobs::Snapshot start(const std::string& command) {
        return jobs.start(command, folder.path().string(), "g", 0, {{"TAVRIN_TEST_MARK", mark.substr(mark.find('=') + 1)}});
    }
    std::map<pid_t, std::string> marked() const { return markedProcesses(mark); }
    std::size_t running(const std::string& line) const {
        std::size_t n = 0;
        for (const auto& [pid, text] : marked()) n += text == line + " ";
        return n;
    }
    void TearDown() override {
        for (const auto& [pid, line] : marked()) ::kill(pid, SIGKILL);
    }
};

TEST_F(RemoteJobsWithoutAScope, ADaemonThatLeftTheTreeAndTheGroupEndsAtAStopAndAForcedStop) {
    for (bool force : {false, true}) {
        RemoteJobs::Snapshot s = start("(setsid sh -c 'exec sleep 1000' &); sleep 1000");
        // The daemon and the command's own sleep.
        ASSERT_TRUE(waitFor([&] { return running("sleep 1000") == 2; }, 30)) << force;
        EXPECT_EQ(jobs.stop(s.id, "g", force).rfind(std::string("Sent ") + (force ? "SIGKILL" : "SIGTERM") + " to job " + s.id, 0), 0u);
        EXPECT_TRUE(waitFor([&] { return marked().empty(); }, 30)) << force << ": " << marked().size() << " left";
        EXPECT_FALSE(jobs.output(s.id, "g", std::nullopt, 30).running) << force;
        TearDown();
    }
}

TEST_F(RemoteJobsWithoutAScope, ADaemonLeftBehindEndsWithTheCommand) {
    // The first one also clears its environment: no mark finds it, only its command line.
    auto cleared = [] {
        std::vector<pid_t> found;
        for (std::int32_t pid : ProcFs::pids("/proc"))
            if (Files::read("/proc/" + std::to_string(pid) + "/cmdline") == std::string("sleep\0" "1002\0", 11) &&
                ProcessSignals::startTicks(pid))
                found.push_back(pid);
        return found;
    };
    RemoteJobs::Snapshot s = start("(env -i setsid sh -c 'exec sleep 1002' &); (setsid sh -c 'exec sleep 1000' &); sleep 1");
    EXPECT_FALSE(jobs.output(s.id, "g", std::nullopt, 60).running);
    EXPECT_TRUE(waitFor([&] { return marked().empty(); }, 30)) << marked().size() << " left";
    EXPECT_TRUE(waitFor([&] { return cleared().empty(); }, 30)) << "what cleared its environment still runs";
    for (pid_t pid : cleared()) ::kill(pid, SIGKILL);
}

TEST_F(RemoteJobsWithoutAScope, AChildOfTheGroupThatIgnoresTermEndsWithinTheGraceAndAForcedStopStillReachesIt) {
    for (bool force : {false, true}) {
        RemoteJobs::Snapshot s = start("(trap '' TERM; exec sleep 1001) & wait");
        ASSERT_TRUE(waitFor([&] { return running("sleep 1001") == 1; }, 30)) << force;
        EXPECT_EQ(jobs.stop(s.id, "g", false).rfind("Sent SIGTERM to job " + s.id, 0), 0u);
        if (force) {
            // The shell has ended on the signal; what ignored it is still the job's.
            ASSERT_TRUE(waitFor([&] {
                const std::map<pid_t, std::string> now = marked();
                return running("sleep 1001") == 1 && std::none_of(now.begin(), now.end(), [](const auto& p) {
                           return p.second.starts_with(RemoteJobs::shell() + " -lc ");
                       });
            }, 30));
            EXPECT_EQ(jobs.stop(s.id, "g", true).rfind("Sent SIGKILL to job " + s.id, 0), 0u);
        }
        EXPECT_TRUE(waitFor([&] { return marked().empty(); }, 30)) << force << ": " << marked().size() << " left";
        RemoteJobs::Snapshot ended = jobs.output(s.id, "g", std::nullopt, 30);
        EXPECT_FALSE(ended.running) << force;
        EXPECT_EQ(ended.exitCode, 143) << force;
        TearDown();
    }
}

TEST_F(RemoteJobsTest, InputACommandDoesNotTakeFailsAfterFiveSeconds) {
    RemoteJobs::Snapshot s = jobs.start("sleep 1000", cwd(), "g", 0);
    try {
        jobs.input(s.id, "g", std::string(1 << 20, 'x'), false);
        ADD_FAILURE() << "a full pipe took a mebibyte";
    } catch (const RemoteJobs::Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Job " + s.id + " does not read its input any more.");
    }
    jobs.stop(s.id, "g", true);
}

}  // namespace
}  // namespace remoteJobsTest
