/*
 * Checks `tavvan probe`, which tries out what a process may do on this machine and prints the
 * findings as one JSON object. The ProbeCommand tests run the built tool and read its report, some
 * of them as another user, because root is allowed nearly everything. The ProbeChecks tests call
 * the functions behind single findings directly, with folders and numbers that a whole run could
 * not easily bring about.
 */
#include "ChildProcess.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "tavvan/ProbeChecks.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace probeCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;

// A run that succeeds says nothing on standard error. Output that is not JSON makes parse throw,
// which fails the test.
nlohmann::json probeReport(const tavvantest::Ran& ran) {
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    return nlohmann::json::parse(ran.out);
}

nlohmann::json runProbe(const std::vector<std::string>& extra, const std::map<std::string, std::string>& env) {
    std::vector<std::string> arguments = {"probe"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return probeReport(runTavvan(arguments, env));
}

// A user id without an entry in the user database, so that its real home folder is
// the HOME it runs with.
uid_t userWithoutEntry() {
    // The number is only a starting point; the search goes on until the user database has no entry
    // for it.
    uid_t uid = 54321;
    while (::getpwuid(uid) != nullptr) ++uid;
    return uid;
}

// Runs the probe as `uid` (the test runs as root) with HOME set to `home`.
nlohmann::json runProbeAs(uid_t uid, const fs::path& home, const std::vector<std::string>& extra) {
    // Clearing the groups takes away root's supplementary groups, through which the run could
    // still reach files. The -- ends setpriv's own options, so those in `extra` reach the probe.
    const std::string id = std::to_string(uid);
    std::vector<std::string> arguments = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", TAVVAN_BINARY,
                                          "probe"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return probeReport(runTavvan(arguments, {{"HOME", home.string()}}, "/usr/bin/setpriv"));
}

// Root is needed both to change the user and to hand the test folder over to it.
bool canRunAsAnotherUser() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// "abc" is no process id, so the report has no signal_other_process member. The count of members
// further down relies on that.
TEST(ProbeCommand, EveryKeyWithItsJsonType) {
    TestFolder home;
    const auto ran = runTavvan({"probe", "--signal", "abc"}, {{"HOME", home.path().string()}});
    const nlohmann::json report = probeReport(ran);
    // Pretty printed: one member per line.
    EXPECT_EQ(ran.out.rfind("{\n  \"app_group_container\": \"", 0), 0u) << ran.out;
    // `integer` is stricter than `number`: a count must be written without a fraction, while a
    // size or load passes either way.
    enum Type { boolean, text, integer, number, texts };
    const std::map<std::string, Type> keys = {
        {"sandboxed", boolean},          {"cpu_ticks_ok", boolean},
        {"spawn_system_binary", boolean}, {"read_claude_settings", boolean},
        {"write_local_bin", boolean},     {"home", text},
        {"memory_pressure", text},        {"thermal", text},
        {"level", text},                  {"application_support", text},
        {"signal_own_child", text},       {"cpu_usage_percent", integer},
        {"pids_listed", integer},         {"pids_basic_info", integer},
        {"own_user_others", integer},     {"others_with_path", integer},
        {"others_with_cpu_time", integer}, {"others_with_responsible_app", integer},
        {"recommended_parallel_jobs", integer}, {"sysctl_pressure_errno", integer},
        {"sysctl_swap_errno", integer},   {"sysctl_perflevel_errno", integer},
        {"memory_used_gb", number},       {"swap_used_gb", number},
        {"load_1m", number},              {"volumes", texts},
        {"app_group_container", text},    {"app_group_writable", boolean},
    };
    for (const auto& [key, type] : keys) {
        // Stops here if a key is absent, because reading a missing key of a const object is
        // undefined.
        ASSERT_TRUE(report.contains(key)) << key;
        const nlohmann::json& value = report[key];
        switch (type) {
        case boolean: EXPECT_TRUE(value.is_boolean()) << key; break;
        case text: EXPECT_TRUE(value.is_string()) << key; break;
        case integer: EXPECT_TRUE(value.is_number_integer()) << key; break;
        case number: EXPECT_TRUE(value.is_number()) << key; break;
        case texts:
            ASSERT_TRUE(value.is_array()) << key;
            for (const auto& element : value) EXPECT_TRUE(element.is_string()) << key;
            break;
        }
    }
    // The shared container is written to and keeps the probe's file; no other process
    // was named, and nothing else is reported.
    const std::filesystem::path container = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "TavrinVantor/group";
    // The container is derived from this test's own XDG_DATA_HOME, which the tool inherits as only
    // HOME is set for it. Both this variable and TAVVAN_STORE_DIR must therefore be set where the
    // tests run.
    EXPECT_EQ(report["app_group_container"], container.string());
    EXPECT_TRUE(report["app_group_writable"].get<bool>());
    std::ifstream written(container / "probe.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "ok");
    // All listed keys were found above, so an equal count proves that there is no further one.
    EXPECT_EQ(report.size(), keys.size());

    EXPECT_FALSE(report["sandboxed"].get<bool>());
    EXPECT_EQ(report["home"], home.path().string());
    EXPECT_EQ(report["application_support"], std::getenv("TAVVAN_STORE_DIR"));
    EXPECT_TRUE(report["spawn_system_binary"].get<bool>());
    EXPECT_EQ(report["signal_own_child"], "allowed");
    // The others are counted in the table read after the list, which processes started in
    // between may make longer: they are a part of that table, and this program is one.
    EXPECT_GT(report["pids_listed"].get<int>(), 0);
    EXPECT_GE(report["pids_basic_info"].get<int>(), report["own_user_others"].get<int>());
    EXPECT_GE(report["own_user_others"].get<int>(), 1);
    EXPECT_EQ(report["others_with_responsible_app"], 0);
    for (const char* key : {"sysctl_pressure_errno", "sysctl_swap_errno", "sysctl_perflevel_errno"})
        EXPECT_EQ(report[key], ENOENT) << key;
    const std::string level = report["level"];
    EXPECT_TRUE(level == "ok" || level == "busy" || level == "overloaded" || level == "critical") << level;
    // Only the shape of each line is checked, as the volumes and their free space differ between
    // machines. " GB free" is the last 8 characters.
    for (const auto& volume : report["volumes"]) {
        const std::string line = volume;
        EXPECT_NE(line.find(": "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 8), " GB free") << line;
    }
}

// Only the argument right after the first --signal counts. A leading plus is accepted, and a later
// --signal is ignored. In `--signal --signal PID` the value is the second flag itself, which is no
// process id, so the member is left out.
TEST(ProbeCommand, SignalOtherProcessOnlyForAPidAfterTheFirstSignalFlag) {
    const std::string me = std::to_string(::getpid());
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> outcome;
    };
    const Case cases[] = {
        {{"--signal", me}, "allowed"},
        {{"--signal", "+" + me, "--signal", "abc"}, "allowed"},
        {{"x", "--signal"}, std::nullopt},
        {{"--signal", "--signal", me}, std::nullopt},
        {{"--signal", std::to_string(reapedPid())}, "errno 3 (No such process)"},
    };
    for (const Case& c : cases) {
        const nlohmann::json report = runProbe(c.arguments, {});
        // An assertion, because the comparison below reads the member and must not run when it is
        // absent.
        ASSERT_EQ(report.contains("signal_other_process"), c.outcome.has_value()) << c.arguments.back();
        if (c.outcome) {
            EXPECT_EQ(report["signal_other_process"], *c.outcome);
        }
    }
}

TEST(ProbeCommand, SandboxVariableMarksTheRunSandboxed) {
    EXPECT_TRUE(runProbe({}, {{"APP_SANDBOX_CONTAINER_ID", ""}})["sandboxed"].get<bool>());
}

// The user owns the home, so write_local_bin is false because the folder is missing, not for lack
// of rights. The last line makes sure that the check does not create the folder in order to
// answer.
TEST(ProbeCommand, OrdinaryUserMayNotSignalPidOneAndWritesNoLocalBinFolder) {
    if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    const uid_t uid = userWithoutEntry();
    TestFolder home;
    // The folder was made by root; without the change of owner the probe could fail on it for a
    // reason this test does not mean.
    ASSERT_EQ(::chown(home.path().c_str(), uid, uid), 0);
    const nlohmann::json report = runProbeAs(uid, home.path(), {"--signal", "1"});
    EXPECT_EQ(report["signal_other_process"], "errno 1 (Operation not permitted)");
    EXPECT_EQ(report["signal_own_child"], "allowed");
    EXPECT_EQ(report["home"], home.path().string());
    EXPECT_FALSE(report["write_local_bin"].get<bool>());
    EXPECT_FALSE(report["read_claude_settings"].get<bool>());
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST(ProbeCommand, WritableLocalBinIsReportedAndLeftClean) {
    if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    const uid_t uid = userWithoutEntry();
    TestFolder home;
    fs::create_directories(home / ".local/bin");
    fs::create_directories(home / ".claude");
    { std::ofstream(home / ".claude/settings.json") << "{}"; }
    // Root made every level of the tree, and each one has to change hands: creating a file in
    // .local/bin needs write permission on that folder itself.
    for (const char* path : {"", ".local", ".local/bin", ".claude", ".claude/settings.json"})
        ASSERT_EQ(::chown((home.path() / path).c_str(), uid, uid), 0) << path;
    const nlohmann::json report = runProbeAs(uid, home.path(), {});
    EXPECT_TRUE(report["write_local_bin"].get<bool>());
    EXPECT_TRUE(report["read_claude_settings"].get<bool>());
    // The probe finds out by creating a file, which must be gone again afterwards.
    EXPECT_TRUE(fs::is_empty(home / ".local/bin"));
}

// Goes from an empty home to a complete one, checking after each step. The order matters, since
// the first expectations hold only while neither .claude nor .local exists.
TEST(ProbeChecks, FolderChecksUnderAHome) {
    TestFolder home;
    EXPECT_FALSE(tavvan::probe::readsClaudeSettings(home.path()));
    EXPECT_FALSE(tavvan::probe::writesLocalBin(home.path()));
    EXPECT_FALSE(fs::exists(home / ".local"));

    fs::create_directories(home / ".claude");
    // A pipe in the settings file's place is not read (and does not block the probe).
    ASSERT_EQ(::mkfifo((home / ".claude/settings.json").c_str(), 0600), 0);
    EXPECT_FALSE(tavvan::probe::readsClaudeSettings(home.path()));
    // The pipe has to go before the real file is written: opening a pipe for writing would wait
    // for a reader and hang the test.
    fs::remove(home / ".claude/settings.json");
    { std::ofstream(home / ".claude/settings.json") << "{\"x\": 1}"; }
    EXPECT_TRUE(tavvan::probe::readsClaudeSettings(home.path()));

    // A probe file left from an earlier run is replaced and removed.
    fs::create_directories(home / ".local/bin");
    { std::ofstream(home / ".local/bin/.tavvan-probe") << "old"; }
    EXPECT_TRUE(tavvan::probe::writesLocalBin(home.path()));
    EXPECT_TRUE(fs::is_empty(home / ".local/bin"));
}

// Gigabytes are counted as 2^30 bytes and rounded down, so one byte less than a gigabyte shows 0
// and one and a half show 1. The 5000 GB case needs 64-bit numbers.
TEST(ProbeChecks, VolumeTextCountsWholeGigabytes) {
    const std::int64_t gib = 1073741824;
    struct Case {
        std::int64_t freeBytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "Data: 0 GB free"},
        {gib - 1, "Data: 0 GB free"},
        {gib + gib / 2, "Data: 1 GB free"},
        {2 * gib, "Data: 2 GB free"},
        {5000 * gib, "Data: 5000 GB free"},
    };
    for (const Case& c : cases) EXPECT_EQ(tavvan::probe::volumeText("Data", c.freeBytes), c.text);
}

// The child must be waited for as well as signalled, or a finished process would stay behind. The
// waitpid call below asks for any child, so it holds only while this test program has no other.
TEST(ProbeChecks, OwnChildIsStartedSignalledAndReaped) {
    const auto outcome = tavvan::probe::signalOwnChild();
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.signalled, "allowed");
    // Nothing is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // When the program cannot be started there is nothing to signal, so the outcome stays empty
    // instead of holding an error text.
    const auto missing = tavvan::probe::signalOwnChild("/nonexistent/sleep");
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.signalled);
}

}  // namespace

}  // namespace probeCommandTest
