#include "VantorCore/Simulators/SimService.hpp"

#include "ChildProcess.hpp"
#include "Platform/ProcessSignals.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace simServiceRestartTest {

namespace {

namespace fs = std::filesystem;

// A stand-in for the service: a shell that ends on SIGTERM or ignores it.
class FakeService {
public:
    explicit FakeService(bool ignoresTerm) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const char* script = ignoresTerm ? "trap '' TERM; while :; do sleep 1; done" : "exec sleep 30";
            ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The shell must have set its trap before anyone sends TERM.
        for (int i = 0; ignoresTerm && i < 6000 && !ignoring(SIGTERM); ++i) ::usleep(10 * 1000);
    }
    ~FakeService() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    // The signal that ended it, 0 when it still runs after ten seconds.
    int endedBy() const {
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            ::usleep(10 * 1000);
        }
        return 0;
    }

private:
    // Whether the service ignores `signal`, as its status in /proc says.
    bool ignoring(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigIgn:")) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

    pid_t pid_ = -1;
};

SimHealth health(SimHealth::State state, std::int64_t misses) {
    SimHealth h;
    h.state = state;
    h.misses = misses;
    return h;
}

struct Recorder {
    std::vector<std::string> steps;
    std::vector<double> sleeps;
    std::vector<SimHealth> answers;
};

class SimServiceRestart : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("simservice-restart-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    SimService::RestartSettings settings(std::optional<std::int32_t> pid) {
        SimService::RestartSettings s;
        s.findService = [pid] { return pid; };
        s.resetHealth = [this] { record_.steps.push_back("reset"); };
        s.forcedCheck = [this] {
            record_.steps.push_back("check");
            SimHealth answer = record_.answers.front();
            record_.answers.erase(record_.answers.begin());
            return answer;
        };
        s.actionsFile = folder_ / "actions.jsonl";
        s.stopRounds = 5;
        s.stopInterval = 0.02;
        s.xcrun = "/fake/xcrun";
        s.sleep = [this](double seconds) {
            if (seconds >= 1) record_.sleeps.push_back(seconds);
            ::usleep(static_cast<useconds_t>(seconds < 1 ? seconds * 1e6 : 0));
        };
        s.now = [] { return Clock::fromSecondsSince1970(1'800'000'000); };
        return s;
    }

    fs::path folder_;
    Recorder record_;
};

TEST_F(SimServiceRestart, StopsTheServiceLogsItAndReturnsASettledCheckAtOnce) {
    FakeService service(false);
    record_.answers = {health(SimHealth::State::ok, 0)};
    SimHealth result = SimService::restart("owner", settings(service.pid()));
    EXPECT_EQ(result, health(SimHealth::State::ok, 0));
    EXPECT_EQ(service.endedBy(), SIGTERM);
    EXPECT_EQ(record_.steps, (std::vector<std::string>{"reset", "check"}));
    EXPECT_TRUE(record_.sleeps.empty());
    auto actions = VantorStore::recentActions(folder_ / "actions.jsonl", 10);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], (VantorStore::Action{Clock::fromSecondsSince1970(1'800'000'000), "owner", "simulators_restarted",
                                               service.pid(), "com.apple.CoreSimulator.CoreSimulatorService",
                                               "simulator service restarted"}));
}

TEST_F(SimServiceRestart, AServiceThatIgnoresTermIsKilled) {
    FakeService service(true);
    record_.answers = {health(SimHealth::State::notResponding, 2)};
    EXPECT_EQ(SimService::restart("vantor", settings(service.pid())).state, SimHealth::State::notResponding);
    EXPECT_EQ(service.endedBy(), SIGKILL);
    EXPECT_EQ(VantorStore::recentActions(folder_ / "actions.jsonl", 10).size(), 1u);
}

TEST_F(SimServiceRestart, WithoutAServiceNothingIsLoggedButTheHealthIsResetAndChecked) {
    record_.answers = {health(SimHealth::State::notResponding, 1)};
    EXPECT_EQ(SimService::restart("owner", settings(std::nullopt)), health(SimHealth::State::notResponding, 1));
    EXPECT_EQ(record_.steps, (std::vector<std::string>{"reset", "check"}));
    EXPECT_FALSE(fs::exists(folder_ / "actions.jsonl"));
    // The caller itself and pids of 1 and below are never taken for the service.
    record_.answers = {health(SimHealth::State::ok, 0), health(SimHealth::State::ok, 0)};
    SimService::restart("owner", settings(::getpid()));
    SimService::restart("owner", settings(1));
    EXPECT_FALSE(fs::exists(folder_ / "actions.jsonl"));
}

TEST_F(SimServiceRestart, AnUnsettledFirstCheckIsFollowedByASecondAfterThePause) {
    const SimHealth unsettled[] = {health(SimHealth::State::unavailable, 0), health(SimHealth::State::ok, 1)};
    for (const SimHealth& first : unsettled) {
        record_ = {};
        record_.answers = {first, health(SimHealth::State::unavailable, 0)};
        EXPECT_EQ(SimService::restart("owner", settings(std::nullopt)), health(SimHealth::State::unavailable, 0));
        EXPECT_EQ(record_.steps, (std::vector<std::string>{"reset", "check", "check"}));
        EXPECT_EQ(record_.sleeps, (std::vector<double>{30.0}));
    }
}

TEST_F(SimServiceRestart, WithoutXcrunTheFirstCheckIsReturnedAtOnce) {
    record_.answers = {health(SimHealth::State::unavailable, 0)};
    auto s = settings(std::nullopt);
    s.xcrun.clear();
    EXPECT_EQ(SimService::restart("owner", s).state, SimHealth::State::unavailable);
    EXPECT_EQ(record_.steps, (std::vector<std::string>{"reset", "check"}));
    EXPECT_TRUE(record_.sleeps.empty());
}

}  // namespace

namespace {

// A stand-in for the service as it runs here: a copy of sleep under the service's full
// name, which the kernel's command name cuts to its first 15 bytes.
class StandInService {
public:
    explicit StandInService(const fs::path& folder) {
        fs::create_directories(folder);
        program_ = fs::canonical(folder) / std::string(SimService::serviceName);
        fs::copy_file("/bin/sleep", program_, fs::copy_options::overwrite_existing);
        fs::permissions(program_, fs::perms(0755));
        pid_ = startChild([this] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execl(program_.c_str(), program_.c_str(), "3600", static_cast<char*>(nullptr));
            return 127;
        });
        // Running the copy, not the test program it was forked from.
        for (int i = 0; i < 3000 && !runsItsProgram(); ++i) ::usleep(10 * 1000);
    }
    pid_t pid() const { return pid_.pid(); }
    bool runsItsProgram() const { return ProcFs::executable("/proc", pid_.pid()) == program_.string(); }
    // The signal that ended it, 0 when it still runs after thirty seconds.
    int endedBy() {
        int status = 0;
        for (int i = 0; i < 3000; ++i) {
            if (::waitpid(pid_.pid(), &status, WNOHANG) == pid_.pid()) return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            ::usleep(10 * 1000);
        }
        return 0;
    }

private:
    fs::path program_;
    ChildGuard pid_;
};

// The checks that find the service in this machine's process table are all in this one
// test: a stand-in started beside another of them would be found there.
//
// On a machine without xcrun no service runs and none can start: the restart leaves a
// fresh, unavailable health record in the data directory and returns at once instead of
// pausing. A process under the service's name is found by that name, stopped and logged.
TEST(SimServiceRestartHere, WithoutXcrunTheRestartReturnsAtOnceAndStopsTheServiceFoundByItsName) {
    const fs::path store = VantorStore::directory();
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ASSERT_TRUE(ProgramPath::find("xcrun").empty());
    EXPECT_EQ(SimService::servicePID(), std::nullopt) << "no service runs on this machine";

    SimService::RestartSettings settings;
    settings.secondCheckPause = 3600;  // would hang the test if it were waited for
    SimHealth result = SimService::restart("owner", settings);
    EXPECT_EQ(result.state, SimHealth::State::unavailable);
    EXPECT_FALSE(result.believedDown(Clock::now()));
    std::optional<SimHealth> stored = SimHealth::load(store);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->state, SimHealth::State::unavailable);
    EXPECT_EQ(stored->detail, result.detail);
    EXPECT_FALSE(fs::exists(store / "actions.jsonl"));

    TestFolder folder;
    StandInService service(folder / "service");
    ASSERT_TRUE(service.runsItsProgram());
    EXPECT_EQ(SimService::servicePID(), service.pid());
    const Date before = Clock::now();
    EXPECT_EQ(SimService::restart("owner", settings).state, SimHealth::State::unavailable);
    EXPECT_EQ(service.endedBy(), SIGTERM);
    const std::vector<VantorStore::Action> actions = VantorStore::recentActions(store / "actions.jsonl", 10);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, "simulators_restarted");
    EXPECT_EQ(actions[0].actor, "owner");
    EXPECT_EQ(actions[0].pid, service.pid());
    EXPECT_EQ(actions[0].name, "com.apple.CoreSimulator.CoreSimulatorService");
    EXPECT_EQ(actions[0].detail, "simulator service restarted");
    EXPECT_GE(actions[0].date, before - std::chrono::seconds(1));

    ::setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace

namespace {

// The restart's checks run against a fake xcrun: one that answers settles the state at
// once, one that reports an error is checked a second time after the pause.
TEST(SimServiceRestartFakeXcrun, TheFirstAnswerSettlesAndAnErrorIsCheckedAgain) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("simservice-xcrun-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    struct Case {
        const char* script;
        SimHealth::State state;
        std::vector<double> pauses;
    };
    const Case cases[] = {
        {"#!/bin/sh\nexit 0\n", SimHealth::State::ok, {}},
        {"#!/bin/sh\necho 'simctl broke' >&2\nexit 3\n", SimHealth::State::unavailable, {30.0}},
    };
    for (const Case& c : cases) {
        const fs::path xcrun = folder / "xcrun";
        std::ofstream(xcrun) << c.script;
        fs::permissions(xcrun, fs::perms::owner_all);
        SimHealth::Probing probing;
        probing.directory = folder / "store";
        probing.timeout = 2;
        probing.probe = [&](const std::vector<std::string>& arguments, double timeout) {
            return SimHealth::probe(arguments, timeout, xcrun.string());
        };
        std::vector<double> pauses;
        SimService::RestartSettings settings;
        settings.findService = [] { return std::optional<std::int32_t>(); };
        settings.resetHealth = [&] { SimHealth().save(probing.directory); };
        settings.forcedCheck = [&] { return SimHealth::check({}, true, Clock::now, probing); };
        settings.actionsFile = folder / "actions.jsonl";
        settings.xcrun = xcrun.string();
        settings.sleep = [&](double seconds) { pauses.push_back(seconds); };
        SimHealth result = SimService::restart("owner", settings);
        EXPECT_EQ(result.state, c.state) << c.script;
        EXPECT_EQ(pauses, c.pauses) << c.script;
        if (c.state == SimHealth::State::unavailable) {
            EXPECT_EQ(result.detail, "simctl broke");
        }
        EXPECT_FALSE(fs::exists(folder / "actions.jsonl"));
    }
    fs::remove_all(folder);
}

}  // namespace

}  // namespace simServiceRestartTest
