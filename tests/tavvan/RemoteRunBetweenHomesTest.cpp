// Jobs handed from one home to another on this machine, through the built programs: this
// test's own home sends with `tavvan run --remote-ok` or `--prefer-remote`, a second home
// runs `tavvan term-host` whose gateway lends itself to the first home's key. The lending
// home's owner is away: its login manager (a stand-in first on PATH) calls the session
// idle since long ago.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "TermCore/Runners/RemoteDispatch.hpp"
#include "TermCore/Runners/RunnerCapabilities.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/StatusFixture.hpp"
#include "tavvan/TermHostProcess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace remoteRunBetweenHomesTest {
namespace {

namespace fs = std::filesystem;

// Also the files of /proc: one whose process ends meanwhile reads as nothing.
std::string readAll(const fs::path& file) { return Files::read(file).value_or(""); }

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The lending home: its folders, its environment and what its remote folder holds.
struct LendingHome {
    TestFolder top;
    std::map<std::string, std::string> env;
    std::string macID;
    std::string key;  // its identity's public key, raw

    // Lends to the device whose key (raw) is `sender`.
    explicit LendingHome(const std::string& sender) {
        const fs::path home = top.path() / "home";
        const fs::path bin = top.path() / "bin";
        fs::create_directories(home);
        fs::create_directories(bin);
        writeProgram(bin / "loginctl", "#!/bin/sh\necho IdleHint=yes\necho IdleSinceHint=1000000\necho LockedHint=no\n");
        writeProgram(bin / "busctl", "#!/bin/sh\nexit 1\n");
        env = {{"HOME", home.string()},
               {"TAVVAN_STORE_DIR", (home / "store").string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_CACHE_HOME", (home / "cache").string()},
               {"XDG_STATE_HOME", (home / "state").string()},
               {"PATH", bin.string() + ":" + std::getenv("PATH")}};
        // Its identity is written by this process under its folders; the test's own
        // environment comes back at once.
        std::map<std::string, std::optional<std::string>> kept;
        for (const auto& [name, value] : env) {
            const char* was = std::getenv(name.c_str());
            kept[name] = was ? std::optional<std::string>(was) : std::nullopt;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        RemoteIdentity::setFolderOverride(std::nullopt);
        key = RemoteIdentity::identityKey().publicKey();
        macID = RemoteIdentity::macID();
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::Device device{"Sender", {sender}, Clock::now(), std::nullopt};
        RemoteIdentity::saveDevices({device});
        RemoteIdentity::setRunner(device.id(), true);
        for (const auto& [name, value] : kept) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    fs::path store() const { return env.at("TAVVAN_STORE_DIR"); }

    static void writeProgram(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }
};

// What the two homes' samplers and the sending home's runner watch keep fresh, kept fresh
// every 2 s while a test runs: each home's status with the slots the test chose (else the
// queues would admit by a measurement of the busy machine running the tests once a status
// is 30 s old) and, once `tavvan runners` found them, the offers (stale after 45 s).
class KeptFresh {
public:
    KeptFresh(int slots, int lenderSlots, fs::path lenderStatus)
        : slots_(slots), lenderSlots_(lenderSlots), lenderStatus_(std::move(lenderStatus)) {
        round();
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_; })) round();
        });
    }
    ~KeptFresh() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // From now on the offers file is seen again at every round.
    void keepOffers() { offers_ = true; }

private:
    void round() {
        VantorStore::saveStatus(tavvantest::freshSnapshot(slots_));
        std::error_code ignored;
        fs::create_directories(lenderStatus_.parent_path(), ignored);
        VantorStore::saveStatus(tavvantest::freshSnapshot(lenderSlots_), lenderStatus_);
        if (!offers_) return;
        std::vector<RunnerOffer> offers = JobQueue::loadRunners(Clock::now());
        for (RunnerOffer& offer : offers) offer.seen = Clock::now();
        JobQueue::saveRunners(offers);
    }

    int slots_, lenderSlots_;
    fs::path lenderStatus_;
    std::atomic<bool> offers_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// This home with one slot and a git work copy as the working folder, the lending home's
// term-host listening, configured here as the lending machine "Lender" and found free by
// `tavvan runners`.
using Texts = std::map<std::string, std::string>;

struct Homes {
    TestFolder work;
    fs::path copy = work.path() / "copy";
    LendingHome lender{RemoteIdentity::viewerKey().publicKey()};
    KeptFresh fresh{1, 4, lender.store() / "status.json"};
    pid_t host = -1;
    std::string runners;  // what `tavvan runners` printed

    // `files`: the work copy's tracked files; `hostEnv`: more for the term-host, which runs
    // as the owner runs it (without root's capabilities) when `asOwner`; `programs`: scripts
    // first on the lending home's PATH, by name.
    explicit Homes(const Texts& files, const Texts& hostEnv = {}, bool asOwner = false, const Texts& programs = {}) {
        queuetest::freshQueue();
        for (const auto& [name, text] : programs) LendingHome::writeProgram(lender.top.path() / "bin" / name, text);
        fs::create_directories(copy);
        for (const auto& [name, text] : files) std::ofstream(copy / name) << text;
        if (std::system(("cd '" + copy.string() + "' && git init -q . && git add -A").c_str()) != 0) return;
        fs::current_path(copy);
        std::map<std::string, std::string> env = lender.env;
        env.insert(hostEnv.begin(), hostEnv.end());
        host = asOwner ? termHostProcess::startHostAsOwner(env) : termHostProcess::startHost(env);
        // The port as the lending home's owner learns it: from its running host.
        std::optional<std::uint16_t> port;
        if (host <= 0 || !waitFor([&] { return (port = termHostProcess::listeningPort(env)).has_value(); }, 60))
            return;
        RunnerTarget target{lender.macID, "Lender", {lender.key}, "127.0.0.1:" + std::to_string(*port)};
        RunnersConfig{true, {target}}.save();
        runners = tavvantest::runTavvan({"runners"}).out;
        fresh.keepOffers();
    }
    ~Homes() {
        if (host <= 0) return;
        ::kill(host, SIGTERM);
        EXPECT_EQ(termHostProcess::waitExit(host, 60), 0);
    }

    // The lending home's action log lines of `kind`.
    std::size_t logged(const std::string& kind) const {
        return count(readAll(lender.store() / "actions.jsonl"), "\"kind\":\"" + kind + "\"");
    }
};

// How the sending home lists a free lender with its memory ceiling: the lender's tool words are
// what this machine's own probe finds (node and python3 wherever scripts/install-deps ran).
std::string freeLenderLine() {
    std::string words;
    for (const std::string& word : RunnerCapabilities::probe()) words += (words.empty() ? "" : ", ") + word;
    return "Lender: free \u00b7 " + (words.empty() ? std::string() : words + " \u00b7 ") + "memory up to 6 GB per job\n";
}

// The lender has a full Xcode with an iOS runtime, as its xcode-select and xcrun say; the
// simulator service's health in its data directory decides whether it offers the simulator.
TEST(RemoteRunBetweenHomes, ALenderOffersNoSimulatorWhileItsServiceWasFoundNotAnsweringWithinTenMinutes) {
    Homes homes(Texts{}, Texts{}, false,
                Texts{{"xcode-select", "#!/bin/sh\necho /Applications/Xcode.app/Contents/Developer\n"},
                      {"xcrun", "#!/bin/sh\nprintf '== Runtimes ==\\niOS 17.5 (17.5 - 21F79)\\n'\n"}});
    ASSERT_NE(homes.runners.find("xcode, simulator"), std::string::npos) << homes.runners;
    struct Case {
        int secondsAgo;
        bool offered;
    };
    for (const Case c : {Case{60, false}, Case{601, true}}) {
        SimHealth health;
        health.state = SimHealth::State::notResponding;
        health.since = health.checked = Clock::now() - std::chrono::seconds(c.secondsAgo);
        health.save(homes.lender.store());
        const std::string runners = tavvantest::runTavvan({"runners"}).out;
        EXPECT_NE(runners.find("xcode"), std::string::npos) << runners;
        EXPECT_EQ(runners.find("simulator") != std::string::npos, c.offered) << c.secondsAgo << " s ago: " << runners;
    }
}

TEST(RemoteRunBetweenHomes, AJobSentFromAFullHomeRunsUnderTheOthersTermHostAndItsOutputAndExitComeBack) {
    Homes homes(Texts{{"input.txt", "from the sender\n"}});
    ASSERT_EQ(homes.runners, freeLenderLine());

    // This home's one slot is taken by a job of its own: one that may go away goes.
    const fs::path release = homes.work.path() / "release";
    auto local = std::async(std::launch::async, [&] {
        return tavvantest::runTavvan(
            {"run", "--", "sh", "-c", "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done"});
    });
    const bool busy = waitFor([] {
        std::vector<QueueTicket> tickets = JobQueue::load();
        return tickets.size() == 1 && isRunning(tickets[0]);
    }, 60);
    EXPECT_TRUE(busy);
    if (busy) {
        tavvantest::Ran ran = tavvantest::runTavvan(
            {"run", "--remote-ok", "--", "sh", "-c", "cat input.txt; echo \"home $HOME\"; exit 3"});
        EXPECT_EQ(ran.status, 3) << ran.err;
        // It ran in the lending home, on a copy of this work folder.
        EXPECT_EQ(ran.out, "from the sender\nhome " + homes.lender.env.at("HOME") + "\n") << ran.err;
        EXPECT_NE(ran.err.find("tavvan: sent to Lender"), std::string::npos) << ran.err;
    }
    std::ofstream(release) << "";
    EXPECT_EQ(local.get().status, 0);
    std::vector<QueueRecord> history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].status.value_or(-1) + history[1].status.value_or(-1), 3);
}

TEST(RemoteRunBetweenHomes, AMakeSentByPreferenceBringsItsArtefactBackAndSendsNothingNewTheSecondTime) {
    Homes homes(Texts{{"Makefile", "all:\n\tmkdir -p out\n\tprintf '%s\\n' \"$$TAVVAN_GUEST\" > out/r.txt\n"
                              "\t@echo made for $$TAVVAN_GUEST\n"
                              "fail:\n\t@echo failing\n\t@exit 7\n"}});
    ASSERT_EQ(homes.runners, freeLenderLine());

    tavvantest::Ran first = tavvantest::runTavvan({"run", "--prefer-remote", "--artifact", "out/r.txt", "--", "make"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("made for Sender\n"), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("tavvan: sent to Lender (1 files, 0.0 MB, 1 new)"), std::string::npos) << first.err;
    std::vector<QueueRecord> history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(readAll(RemoteDispatch::defaultResultsRoot() / history[0].id / "out" / "r.txt"), "Sender\n");

    tavvantest::Ran second = tavvantest::runTavvan({"run", "--prefer-remote", "--artifact", "out/r.txt", "--", "make"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("tavvan: sent to Lender (1 files, 0.0 MB, 0 new)"), std::string::npos) << second.err;

    tavvantest::Ran failing = tavvantest::runTavvan({"run", "--prefer-remote", "--", "make", "fail"});
    EXPECT_EQ(failing.status, 2) << failing.err;
    EXPECT_NE(failing.out.find("failing\n"), std::string::npos) << failing.out;
    EXPECT_NE(failing.err.find("tavvan: sent to Lender"), std::string::npos) << failing.err;

    // The lending home kept nothing of the jobs but its log and work folder.
    EXPECT_EQ(homes.logged("runner_job_start"), 3u);
    EXPECT_EQ(homes.logged("runner_job_end"), 3u);
    const std::string guests = readAll(homes.lender.store() / "guest-jobs.json");
    EXPECT_TRUE(guests.empty() || guests == "[]") << guests;
    if (std::system("systemctl --user list-units >/dev/null 2>&1") == 0) {
        tavvantest::Ran units = tavvantest::runTavvan({"--user", "list-units", "--all", "--plain", "--no-legend",
                                                       "tavrin-guest-*"}, {}, "/usr/bin/systemctl");
        EXPECT_EQ(units.out, "");
    }
}

TEST(RemoteRunBetweenHomes, AnArtefactFolderComesBackWithItsInsideLinksAsLinksAndWithoutTheOneLeadingOut) {
    Homes homes(Texts{{"Makefile", "all:\n\tmkdir -p dist/sub\n\tprintf elf > dist/lib.so.1\n"
                                   "\tln -s lib.so.1 dist/lib.so\n\tln -s ../lib.so dist/sub/up\n"
                                   "\tln -s ../../../outside dist/sub/out\n\tprintf n > dist/sub/notes\n"
                                   "\tln -s sub/up/../lib.so.1 dist/via\n"},
                      {".env", "TOKEN=1\n"}});
    ASSERT_TRUE(homes.runners.starts_with("Lender: free")) << homes.runners;

    tavvantest::Ran ran = tavvantest::runTavvan({"run", "--prefer-remote", "--artifact", "dist", "--", "make"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    // What stayed behind is said right after the sent line.
    EXPECT_NE(ran.err.find("tavvan: sent to Lender (1 files, 0.0 MB, 1 new)\n"
                           "tavvan: left out of the copy: 1 file (.env)\n"),
              std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("tavvan: skipped artifact dist/sub/out: a link out of the artefact\n"), std::string::npos)
        << ran.err;
    std::vector<QueueRecord> history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1u);
    const fs::path dist = RemoteDispatch::defaultResultsRoot() / history[0].id / "dist";
    EXPECT_EQ(readAll(dist / "lib.so.1"), "elf");
    EXPECT_EQ(readAll(dist / "sub" / "notes"), "n");
    ASSERT_TRUE(fs::is_symlink(dist / "lib.so"));
    EXPECT_EQ(fs::read_symlink(dist / "lib.so"), "lib.so.1");
    // A link to a link stays: it leads where that one does, the library file inside.
    ASSERT_TRUE(fs::is_symlink(dist / "sub" / "up"));
    EXPECT_EQ(fs::read_symlink(dist / "sub" / "up"), "../lib.so");
    EXPECT_EQ(readAll(dist / "sub" / "up"), "elf");
    EXPECT_EQ(ran.err.find("skipped artifact dist/sub/up"), std::string::npos) << ran.err;
    // One that takes a link for a folder stays behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dist / "via")));
    EXPECT_NE(ran.err.find("tavvan: skipped artifact dist/via: dist/via: the link leads through another link\n"),
              std::string::npos)
        << ran.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dist / "sub" / "out")));
}

// Whether `pid` is gone (or only its exit status is left).
bool gone(std::int32_t pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

TEST(RemoteRunBetweenHomes, AGuestJobGetsNoKeysDesktopOrTokensAndWhatItLeftRunningEnds) {
    Homes homes(Texts{{"job.sh", "env\nsetsid sleep 1000 &\necho \"left $!\"\n"}},
                Texts{{"SSH_AUTH_SOCK", "/tmp/agent.sock"}, {"SSH_AGENT_PID", "4"}, {"DISPLAY", ":9"},
                      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus"}, {"GITHUB_TOKEN", "t0ken"},
                      {"DEPLOY_KEY", "k"}, {"DB_PASSWORD", "p"}, {"github_token", "t"}, {"api_key", "k"},
                      {"db_password", "p"}, {"npm_config__authToken", "n"}, {"MYSQL_PWD", "p"}, {"PASSPHRASE", "p"},
                      {"AUTHORIZATION", "a"}, {"BEARER", "b"}, {"COOKIE", "c"}, {"SESSION_COOKIE", "c"},
                      {"APIKEY", "k"}, {"SIGNING_KEY_B64", "s"}, {"SLACK_WEBHOOK", "https://hooks.example/T0/B0/hook"},
                      {"SENTRY_DSN", "https://dsnkey@o1.ingest.example/1"},
                      {"UPSTREAM", "https://upstreamkey@mirror.example/x"}, {"LANG", "C.UTF-8"},
                      {"GIT_AUTHOR_NAME", "Owner"}});
    ASSERT_TRUE(homes.runners.starts_with("Lender: free")) << homes.runners;

    tavvantest::Ran ran = tavvantest::runTavvan({"run", "--prefer-remote", "--", "sh", "job.sh"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("tavvan: sent to Lender"), std::string::npos) << ran.err;
    const std::string seen = "\n" + ran.out;
    for (const char* name : {"SSH_AUTH_SOCK=", "SSH_AGENT_PID=", "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "GITHUB_TOKEN=",
                             "DEPLOY_KEY=", "DB_PASSWORD=", "github_token=", "api_key=", "db_password=",
                             "npm_config__authToken=", "MYSQL_PWD=", "PASSPHRASE=", "AUTHORIZATION=", "BEARER=", "COOKIE=",
                             "SESSION_COOKIE=", "APIKEY=", "SIGNING_KEY_B64=", "SLACK_WEBHOOK=", "SENTRY_DSN=", "UPSTREAM="})
        EXPECT_EQ(seen.find(std::string("\n") + name), std::string::npos) << name;
    for (const char* value : {"hooks.example", "dsnkey", "upstreamkey"}) EXPECT_EQ(ran.out.find(value), std::string::npos) << value;
    for (const char* name : {"HOME=", "PATH=", "LANG=C.UTF-8\n", "PWD=", "GIT_AUTHOR_NAME=Owner\n"})
        EXPECT_NE(seen.find(std::string("\n") + name), std::string::npos) << name << ran.out;
    EXPECT_NE(seen.find("\nTAVVAN_GUEST=Sender\n"), std::string::npos) << ran.out;
    // The daemon it started outside its process tree ends with the job.
    const std::size_t left = seen.rfind("\nleft ");
    ASSERT_NE(left, std::string::npos) << ran.out;
    const std::int32_t daemon = std::stoi(seen.substr(left + 6));
    EXPECT_TRUE(waitFor([&] { return gone(daemon); }, 60));
    if (!gone(daemon)) ::kill(daemon, SIGKILL);
}

// The live processes whose command line is `line` (its words joined by spaces).
std::vector<std::int32_t> running(const std::string& line) {
    std::vector<std::int32_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string text = readAll(it->path() / "cmdline");
        std::replace(text.begin(), text.end(), '\0', ' ');
        if (text == line + " " && !gone(std::stoi(name))) found.push_back(std::stoi(name));
    }
    return found;
}

// A guest job that clears its environment in a new session, with a daemon (`sleep SECONDS`)
// left behind; the job waits until the daemon runs and names it. Each test's daemon sleeps
// for a time of its own: tests run side by side, and each ends only its own.
std::string clearedDaemon(const std::string& seconds) {
    return "(env -i setsid sh -c 'exec sleep " + seconds + "' &)\n"
           "until pgrep -f '^sleep " + seconds + "$' >/dev/null; do sleep 0.1; done\n"
           "echo \"left $(pgrep -n -f '^sleep " + seconds + "$')\"\n";
}

TEST(RemoteRunBetweenHomes, AGuestJobReadsNoSecretOfTheHostAndWhatLeftItsTreeAndEnvironmentEndsWithIt) {
    // The guest looks for the session host among its ancestors and reads its environment.
    const std::string job = "env\n" + clearedDaemon("1003") +
                            "p=$$\n"
                            "while [ \"$p\" -gt 1 ] && [ \"$(cat /proc/$p/comm)\" != tavvan-term-hos ]; do "
                            "p=$(awk '{print $4}' /proc/$p/stat); done\n"
                            "echo \"host $p\"\n"
                            "tr '\\0' '\\n' < /proc/$p/environ | sed 's/^/host: /'\n";
    Homes homes(Texts{{"job.sh", job}},
                Texts{{"SOME_TOKEN", "t0ken"}, {"GH_TOKEN", "gh0"}, {"DATABASE_URL", "postgres://u:PASS@db/x"},
                      {"NPM_AUTH", "n"}, {"GITHUB_PAT", "p"}, {"CI_JOB_JWT", "j"}, {"GIT_AUTHOR_NAME", "Owner"},
                      {"MIRROR", "https://mirror.example/x"}},
                true);
    ASSERT_TRUE(homes.runners.starts_with("Lender: free")) << homes.runners;

    tavvantest::Ran ran = tavvantest::runTavvan({"run", "--prefer-remote", "--", "sh", "job.sh"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    const std::string seen = "\n" + ran.out;
    EXPECT_NE(seen.find("\nhost " + std::to_string(homes.host) + "\n"), std::string::npos) << ran.out;
    for (const char* name : {"SOME_TOKEN=", "GH_TOKEN=", "DATABASE_URL=", "NPM_AUTH=", "GITHUB_PAT=", "CI_JOB_JWT="}) {
        EXPECT_EQ(seen.find(std::string("\n") + name), std::string::npos) << name;
        EXPECT_EQ(seen.find(std::string("\nhost: ") + name), std::string::npos) << name;
    }
    EXPECT_NE(seen.find("\nGIT_AUTHOR_NAME=Owner\n"), std::string::npos) << ran.out;
    EXPECT_NE(seen.find("\nMIRROR=https://mirror.example/x\n"), std::string::npos) << ran.out;

    const std::size_t left = seen.rfind("\nleft ");
    ASSERT_NE(left, std::string::npos) << ran.out;
    const std::int32_t daemon = std::stoi(seen.substr(left + 6));
    EXPECT_TRUE(waitFor([&] { return gone(daemon); }, 60)) << "the job's daemon outlived it";
    for (std::int32_t pid : running("sleep 1003")) ::kill(pid, SIGKILL);
}

TEST(RemoteRunBetweenHomes, AGuestJobStoppedByItsSenderEndsWhatLeftItsTreeAndEnvironment) {
    Homes homes(Texts{{"job.sh", clearedDaemon("1004") + "sleep 1000\n"}});
    ASSERT_TRUE(homes.runners.starts_with("Lender: free")) << homes.runners;

    auto sender = std::async(std::launch::async, [] {
        return tavvantest::runTavvan({"run", "--prefer-remote", "--", "sh", "job.sh"});
    });
    std::vector<std::int32_t> daemons;
    EXPECT_TRUE(waitFor([&] { return !(daemons = running("sleep 1004")).empty(); }, 60));
    // The sender is stopped: it cancels the job on the lending home.
    std::vector<QueueTicket> tickets;
    EXPECT_TRUE(waitFor([&] { return (tickets = JobQueue::load()).size() == 1 && tickets[0].holder > 1; }, 60));
    if (!tickets.empty()) ::kill(tickets[0].holder, SIGTERM);
    tavvantest::Ran ran = sender.get();
    EXPECT_EQ(ran.status, 143) << ran.err;
    for (std::int32_t daemon : daemons) EXPECT_TRUE(waitFor([&] { return gone(daemon); }, 60)) << "the job's daemon outlived it";
    for (std::int32_t pid : running("sleep 1004")) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace remoteRunBetweenHomesTest
