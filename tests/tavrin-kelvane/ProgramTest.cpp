// The built application from outside, without a display: its flags, its sampling loop as
// the files in the data folder show it, quitting by signal, and one copy per user.

#include "RunningApp.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace programTest {
namespace {

using runningApp::RunningApp;
using runningApp::patience;

// When status.json was last written (its sample's date holds whole seconds only).
std::optional<std::filesystem::file_time_type> statusTime() {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(VantorStore::statusFile(), error);
    if (error) return std::nullopt;
    return written;
}

// The names the kernel shows for the process and each of its threads.
std::string comm(const std::filesystem::path& folder) {
    return TextFile::readTrimmed(folder / "comm", "\n").value_or("");
}

std::vector<std::string> threadNames(qint64 pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        names.push_back(comm(task.path()));
    return names;
}

bool lockIsFree() {
    return Files::FileLock::tryAcquire(VantorStore::directory() / "tavrin-kelvane.lock").has_value();
}

struct FlagRow {
    std::string name;
    std::vector<std::string> arguments;
    std::string out;
    std::optional<int> status;  // none: start-up goes on
};

class ProgramFlags : public ::testing::TestWithParam<FlagRow> {};

}  // namespace

TEST_P(ProgramFlags, PrintOnStandardOutputAndEndOrStart) {
    const FlagRow& row = GetParam();
    RunningApp app(row.arguments);
    ASSERT_TRUE(app.started());
    if (row.status) {
        EXPECT_EQ(app.finish(patience), *row.status);
        EXPECT_EQ(app.out(), row.out);
        EXPECT_FALSE(Files::exists(VantorStore::statusFile()));  // nothing sampled
        return;
    }
    ASSERT_TRUE(pumpUntil([] { return statusTime().has_value(); }, patience)) << app.err();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_EQ(app.out(), row.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFlags,
    ::testing::Values(FlagRow{"renderLast", {"--render"}, "", std::nullopt},
                      FlagRow{"addMacLast", {"--add-mac"}, "", std::nullopt},
                      FlagRow{"addMac", {"--add-mac", "tavrin://pair"}, "", std::nullopt}),
    [](const ::testing::TestParamInfo<FlagRow>& info) { return info.param.name; });

TEST(Program, WithoutADisplayItSamplesEveryThreeSecondsAndQuitsOnTerm) {
    RunningApp app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return statusTime().has_value(); }, patience)) << app.err();
    // The first pass's apply step saves the history at once.
    EXPECT_TRUE(pumpUntil([] { return Files::exists(VantorStore::historyFile()); }, patience));
    // The timer's ticks come three seconds apart (the first pass ran at start, before it),
    // or six when a busy machine made a pass outlast a tick. A file is written once its
    // pass has sampled this machine, which a busy one makes take a second more or less
    // from one pass to the next: the steps are measured over four passes together.
    std::vector<std::filesystem::file_time_type> written{*statusTime()};
    while (written.size() < 6) {
        ASSERT_TRUE(pumpUntil([&] { return statusTime() && *statusTime() > written.back(); }, patience));
        written.push_back(*statusTime());
    }
    const double step = std::chrono::duration<double>(written.back() - written[1]).count() / 4;
    EXPECT_GT(step, 2.5);
    EXPECT_LT(step, 6.5);

    // Found by name, its sampler thread by the queue's.
    EXPECT_EQ(comm("/proc/" + std::to_string(app.pid())), "Tavrin Kelvane");
    const std::vector<std::string> threads = threadNames(app.pid());
    EXPECT_NE(std::find(threads.begin(), threads.end(), "vantor.sampler"), threads.end());
    EXPECT_NE(std::find(threads.begin(), threads.end(), "vantor.extras"), threads.end());
    EXPECT_FALSE(lockIsFree());
    EXPECT_FALSE(Files::exists(VantorStore::traceFile()));  // not before a minute

    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_TRUE(Files::exists(VantorStore::traceFile()));
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(runningApp::occurrences(app.err(), runningApp::noTrayLine), 1);
}

class QuitSignals : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignals, EndTheProgramCleanly) {
    RunningApp app;
    ASSERT_TRUE(pumpUntil([] { return statusTime().has_value(); }, patience)) << app.err();
    app.signal(GetParam());
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_TRUE(Files::exists(VantorStore::traceFile()));
    EXPECT_TRUE(lockIsFree());
}

INSTANTIATE_TEST_SUITE_P(Program, QuitSignals, ::testing::Values(SIGINT, SIGHUP));

TEST(Program, ASecondCopyLeavesTheFirstRunning) {
    RunningApp first;
    ASSERT_TRUE(pumpUntil([] { return statusTime().has_value(); }, patience)) << first.err();

    RunningApp second;
    EXPECT_EQ(second.finish(patience), 0);
    EXPECT_EQ(second.err(), "Tavrin Kelvane is already running (pid " + std::to_string(first.pid()) + ").\n");
    RunningApp ping({"--fan-helper-ping"});  // helper flags answer beside a running copy (no helper here)
    EXPECT_EQ(ping.finish(patience), 1);
    EXPECT_EQ(ping.out().rfind("error: ", 0), 0u) << ping.out();

    const auto before = *statusTime();
    ASSERT_TRUE(pumpUntil([&] { return statusTime() && *statusTime() > before; }, patience));
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    EXPECT_EQ(first.finish(patience), 0);
}

}  // namespace programTest
