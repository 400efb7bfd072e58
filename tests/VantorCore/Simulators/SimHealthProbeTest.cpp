/*
 * Runs SimHealth::probe against small shell scripts that play xcrun, and checks how exit codes,
 * error text, a program that cannot start and a deadline turn into an Outcome. The other tests
 * cover what surrounds a probe: picking udids out of the device JSON, computing when a process
 * started, and deciding whether a recorded probe still runs. The last two belong together, since
 * probeAlive takes a pid along with the start time that startTime gave for it. Scripts and the
 * made-up proc tree live in a TestFolder, while the alive test uses a real child process.
 */
#include "VantorCore/Simulators/SimHealth.hpp"

#include "ChildProcess.hpp"
#include "FakeXcrun.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

namespace simHealthProbeTest {
namespace {

using Outcome = SimHealth::Outcome;
const std::vector<std::string> listArgs{"list", "-j", "devices", "booted"};

TEST(SimHealthProbe, OutcomesOfWhatSimctlDoes) {
    struct Case {
        const char* body;
        Outcome outcome;
        std::string output;
    };
    // A failure takes its text from the error stream with the white space around it trimmed; if
    // nothing is left, the exit code is used instead. Death by signal 9 counts as 128 + 9 = 137,
    // the way a shell reports it. Standard output is kept on failure too, as "partial" shows.
    const Case cases[] = {
        {"printf '%s' \"$*\"", Outcome::answered(), "simctl list -j devices booted"},
        {"printf 'partial'; printf '  \\n\\tservice gone  \\n' >&2; exit 1", Outcome::failed("service gone"), "partial"},
        {"exit 1", Outcome::failed("simctl exit 1"), ""},
        {"printf ' \\n ' >&2; exit 2", Outcome::failed("simctl exit 2"), ""},
        {"kill -9 $$", Outcome::failed("simctl exit 137"), ""},
        // Only the first 300 bytes of the error stream count.
        {"printf '%0400d' 0 >&2; exit 1", Outcome::failed(std::string(300, '0')), ""},
        // Bytes that are not UTF-8 are replaced, not dropped.
        {"printf 'bad \\377 byte' >&2; exit 1", Outcome::failed("bad \xEF\xBF\xBD byte"), ""},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        FakeXcrun xcrun(folder, c.body);
        SimHealth::ProbeResult r = SimHealth::probe(listArgs, 5, xcrun.path());
        EXPECT_EQ(r.outcome, c.outcome) << c.body << " gave " << r.outcome.text;
        EXPECT_EQ(r.output, c.output) << c.body;
        EXPECT_EQ(r.pid, std::nullopt) << c.body;
    }
}

TEST(SimHealthProbe, MissingXcrunFailsAsAProgramThatCannotStart) {
    // An empty path still gets a readable message with the plain word xcrun; otherwise the text
    // names the path that was tried.
    EXPECT_EQ(SimHealth::probe(listArgs, 1, "").outcome, Outcome::failed("cannot start xcrun"));
    EXPECT_EQ(SimHealth::probe(listArgs, 1, "/nonexistent/xcrun").outcome,
              Outcome::failed("cannot start /nonexistent/xcrun"));
}

TEST(SimHealthProbe, AHangingProbeIsCutAtItsDeadlineAndLeavesNoProcess) {
    TestFolder folder;
    // The background sleep inherits the script's output and would outlive a kill of the script
    // alone. Its pid goes into a file so that the test can look for it afterwards.
    FakeXcrun xcrun(folder, "sleep 30 & echo $! > \"$DIR/child\"; printf early; wait");
    // Time enough for the script to start its child on a loaded machine; cut well before
    // the child's own end.
    const auto started = std::chrono::steady_clock::now();
    SimHealth::ProbeResult r = SimHealth::probe(listArgs, 2, xcrun.path());
    // The bound lies between the 2 s deadline and the 30 s of the sleep, so a probe that waited
    // for the child would break it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(r.outcome, Outcome::noAnswer());
    // The script printed "early" before the deadline, but output of a probe that was cut is
    // dropped, unlike that of one that failed.
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.pid, std::nullopt) << "a probe that was reaped leaves no pid to watch";
    // Stays 0 if the file is absent or holds no number, and the assertion then stops the test
    // before it asks about a meaningless pid.
    pid_t child = 0;
    std::ifstream(folder / "child") >> child;
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ProcessSignals::startTicks(child)) << "the probe's child survived it";
}

TEST(SimHealthBootedDevices, ReadsTheUdidsOfTheExpectedShapeOnly) {
    using Set = std::set<std::string>;
    struct Case {
        const char* output;
        Set udids;
    };
    // A part of the wrong shape is skipped where it stands: the entries without a string udid are
    // lost, but D-4 beside them is still read. Neither a state nor the full udid format is
    // required, as "b-2" shows.
    const Case cases[] = {
        {R"({"devices":{"iOS-17":[{"udid":"A-1","state":"Booted"},{"udid":"b-2"}],"watchOS-10":[{"udid":"C-3"}]}})",
         Set{"A-1", "b-2", "C-3"}},
        {R"({"devices":{"iOS-17":[{"name":"no udid"},{"udid":5},{"udid":"D-4"}]}})", Set{"D-4"}},
        {R"({"devices":{}})", Set{}},
        {R"({"devices":[]})", Set{}},
        {R"({"devices":{"iOS-17":{"udid":"A-1"}}})", Set{}},
        {R"({"devices":{"iOS-17":["A-1"]}})", Set{}},
        {R"({"other":{}})", Set{}},
        {R"([1,2])", Set{}},
        {"not json", Set{}},
        {"", Set{}},
    };
    for (const Case& c : cases) EXPECT_EQ(SimHealth::bootedDevices(c.output), c.udids) << c.output;
}

TEST(SimHealthStartTime, MicrosecondsSince1970FromBootTimeAndStartTicks) {
    TestFolder proc;
    std::filesystem::create_directories(proc / "300");
    std::filesystem::create_directories(proc / "301");
    std::ofstream(proc / "stat") << "cpu  1 2 3 4\nbtime 1700000000\n";
    const std::uint64_t hz = ProcFs::ticksPerSecond();
    // With 100 ticks per second this is 12300 + 25 = 12325 ticks, and the expected start is
    // 1700000000 + 123.25 s, in microseconds.
    const std::uint64_t ticks = 123 * hz + hz / 4;  // 123.25 s after boot
    auto statLine = [&](int pid, char state) {
        std::string s = std::to_string(pid) + " (x) " + state + " 1";
        // Pid, name, state and the "1" are fields 1 to 4 of a proc stat line. These 17 zeros fill
        // 5 to 21, which puts the ticks in field 22, the start time.
        for (int field = 5; field <= 21; ++field) s += " 0";
        return s + " " + std::to_string(ticks) + " 0 0\n";
    };
    std::ofstream(proc / "300" / "stat") << statLine(300, 'D');
    std::ofstream(proc / "301" / "stat") << statLine(301, 'Z');
    EXPECT_EQ(SimHealth::startTime(300, proc.path()), 1'700'000'123'250'000ull);
    EXPECT_EQ(SimHealth::startTime(301, proc.path()), 0u) << "a zombie has ended";
    EXPECT_EQ(SimHealth::startTime(302, proc.path()), 0u);
    EXPECT_EQ(SimHealth::startTime(0, proc.path()), 0u);
}

TEST(SimHealthProbeAlive, OnlyTheRecordedProcessWhileYoungerThanStale) {
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    const std::uint64_t start = SimHealth::startTime(child);
    ASSERT_NE(start, 0u);
    // The moments below are derived from the child's own start, so the ages are 5, 599 and 600 s
    // however slowly the test runs. The limit is exclusive: at 600 s the probe no longer counts.
    const Date born = Clock::fromSecondsSince1970(static_cast<double>(start) / 1e6);
    const Date soon = born + std::chrono::seconds(5);
    EXPECT_TRUE(SimHealth::probeAlive(child, start, soon));
    EXPECT_TRUE(SimHealth::probeAlive(child, start, born + std::chrono::seconds(599)));
    EXPECT_FALSE(SimHealth::probeAlive(child, start, born + std::chrono::seconds(600)));
    EXPECT_FALSE(SimHealth::probeAlive(child, start + 1, soon)) << "another process under the same pid";
    // 0 is what startTime gives for a process that is gone, so it must not match anything.
    EXPECT_FALSE(SimHealth::probeAlive(child, 0, soon));
    EXPECT_FALSE(SimHealth::probeAlive(std::nullopt, start, soon));
    EXPECT_FALSE(SimHealth::probeAlive(child, std::nullopt, soon));
    ::kill(child, SIGKILL);
    // The signal works asynchronously; waiting makes sure that the child has ended before the last
    // check.
    waitChild(child);
    EXPECT_FALSE(SimHealth::probeAlive(child, start, soon));
}

}  // namespace

}  // namespace simHealthProbeTest
