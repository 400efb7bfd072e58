// `tavvan nettrail`, the live collector, from outside: started by a stand-in for the
// application (a copy of bash named "tavrin-kelvane" beside a copy of the tool), in network
// and user namespaces of the test's own (`unshare -rn`: the loopback up, and where a test
// asks for it a route to 192.0.2.0/24), with a scratch home and data folder in
// Berlin's time zone and no session bus.

#include "Platform/Files.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/NetTrail/AsnTableSource.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace netTrailCollectorTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;
using tavvantest::runTavvan;

constexpr const char* refusal = "tavvan nettrail runs only as Tavrin Kelvane's child\n";
// Generous for a loaded two-core machine; the waits end as soon as what they wait for is there.
constexpr auto patience = std::chrono::seconds(90);

std::string slurp(const fs::path& file) { return Files::read(file).value_or(""); }

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Whether this process may make network and user namespaces with the loopback up.
bool ownNetwork() { return std::system("unshare -rn ip link set lo up 2>/dev/null") == 0; }

class Collector : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = folder_ / "bin";
        fs::create_directories(bin_);
        fs::copy_file(TAVVAN_BINARY, bin_ / "tavvan");
        fs::copy_file("/bin/bash", bin_ / "tavrin-kelvane");
        home_ = folder_ / "home";
        fs::create_directories(home_);
        env_ = {{"HOME", home_.string()},
                {"TAVVAN_STORE_DIR", (home_ / "store").string()},
                {"XDG_DATA_HOME", (home_ / "data").string()},
                {"XDG_CONFIG_HOME", (home_ / "config").string()},
                {"XDG_CACHE_HOME", (home_ / "cache").string()},
                {"XDG_STATE_HOME", (home_ / "state").string()},
                {"XDG_RUNTIME_DIR", (home_ / "run").string()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_ / "no-bus").string()},
                {"TZ", "Europe/Berlin"}};
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            for (pid_t p : descendants(pid_)) ::kill(p, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
        // Helpers the namespace's set-up left running on their own.
        std::istringstream helpers(slurp(folder_ / "helpers"));
        for (pid_t helper; helpers >> helper;) ::kill(helper, SIGKILL);
    }

    fs::path trail() const { return home_ / "store" / "nettrail"; }

    // Writes an owner table with 8.8.8.0/24 as AS 64500 "EXAMPLE-NET"; its path.
    fs::path ownerTable() const {
        std::istringstream rows("8.8.8.0\t8.8.8.255\t64500\tUS\tEXAMPLE-NET\n");
        std::ofstream(folder_ / "table.bin", std::ios::binary) << RawDeflate::deflate(AsnTableSource::image(rows, "2026-12-01"));
        return folder_ / "table.bin";
    }

    // Starts the stand-in application in namespaces of its own: `setup` runs there first,
    // then the stand-in runs the collector with `arguments`, its output in "out" and its
    // exit status (128 + a signal) in "status".
    // `asNobody` (root only): a network namespace alone, the stand-in and the collector
    // running as user 65534 while `setup`'s processes stay root's.
    // `argv0`: the collector's first argument when not its path.
    void start(const std::string& setup, const std::string& arguments = "", bool asNobody = false,
               const std::string& argv0 = "") {
        const std::string tool = argv0.empty() ? quoted(bin_ / "tavvan")
                                               : "(exec -a " + quoted(argv0) + " " + quoted(bin_ / "tavvan");
        const std::string run = tool + " nettrail " + arguments + (argv0.empty() ? "" : ")") + " > " +
                                quoted(folder_ / "out") + "; echo $? > " + quoted(folder_ / "status");
        const std::string script = "ip link set lo up && " + (setup.empty() ? "" : setup + " && ") + "exec " +
                                   (asNobody ? "setpriv --reuid 65534 --regid 65534 --clear-groups " : "") +
                                   quoted(bin_ / "tavrin-kelvane") + " -c " + quoted(run);
        const PreparedExec exec("/usr/bin/unshare", {asNobody ? "-n" : "-rn", "/bin/sh", "-c", script}, env_);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(ends[0], 0);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            exec.exec();
        }
        ::close(ends[0]);
        input_ = ends[1];
    }

    // A route to 192.0.2.0/24 over a dummy link, or over the loopback where the kernel has
    // no dummy links: either way a connection there waits unanswered.
    static std::string dummyRoute() {
        return "{ { ip link add tn0 type dummy && ip link set tn0 up && ip route add 192.0.2.0/24 dev tn0; } 2>/dev/null"
               " || ip route add 192.0.2.0/24 dev lo; }";
    }

    void send(const std::string& text) const {
        for (std::size_t at = 0; at < text.size();) {
            ssize_t n = ::write(input_, text.data() + at, text.size() - at);
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
    }

    // The message lines written so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream text(slurp(folder_ / "out"));
        for (std::string line; std::getline(text, line);) out.push_back(line);
        return out;
    }

    // The first message of `type` from line `from` on, waiting for it.
    std::optional<NetTrailMessage> awaitMessage(NetTrailMessage::Kind type, std::size_t from = 0) const {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            std::vector<std::string> seen = lines();
            for (std::size_t i = from; i < seen.size(); ++i) {
                std::optional<NetTrailMessage> m = NetTrailMessage::parse(seen[i]);
                if (m && m->type == type) return m;
            }
            if (fs::exists(folder_ / "status")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The collector's exit status once the stand-in has ended; its input stays open until
    // then unless `closeInput`.
    int finish(bool closeInput = true) {
        if (closeInput && input_ >= 0) ::close(input_);
        if (closeInput) input_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        std::string text = slurp(folder_ / "status");
        return text.empty() ? -1 : std::stoi(text);
    }

    // The newest day the collector saved. Its days follow its own zone (Berlin's), which
    // may be on another date than this machine's, and a run may pass its midnight.
    std::optional<NetTrailDay> savedDay() const {
        const std::vector<std::string> keys = NetTrailFiles::dayList(trail() / "days");
        if (keys.empty()) return std::nullopt;
        return NetTrailFiles::read<NetTrailDay>(NetTrailFiles::day(keys.front(), trail() / "days"));
    }

    // Whether the saved day holds the session's TCP bytes and its UDP flow without address.
    bool closedInDay(const std::string& session) const {
        std::optional<NetTrailDay> today = savedDay();
        if (!today || !today->sessions.count(session)) return false;
        const NetTrailSessionDay& day = today->sessions.at(session);
        return day.udpNoAddress > 0 && day.entries.count("o:EXAMPLE-NET") && day.entries.at("o:EXAMPLE-NET").tx > 0;
    }

    // The collector process (the stand-in's child).
    pid_t collector() const {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            for (pid_t p : descendants(pid_))
                if (fs::read_symlink("/proc/" + std::to_string(p) + "/exe").filename() == "tavvan") return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    static std::vector<pid_t> descendants(pid_t root) {
        std::vector<pid_t> found;
        std::vector<pid_t> pending{root};
        while (!pending.empty()) {
            pid_t p = pending.back();
            pending.pop_back();
            std::error_code ec;
            for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
                std::istringstream children(slurp(task.path() / "children"));
                for (pid_t child; children >> child;) {
                    found.push_back(child);
                    pending.push_back(child);
                }
            }
        }
        return found;
    }

    // An agent, a copy of sh named "claude" working in "project" (whose newest conversation
    // carries a title), that sends 5000 bytes to 8.8.8.8 once the test creates "go"; a
    // listener at 8.8.8.8 on the loopback; the trail switched on three days ago, so the
    // learning period is over. The set-up that starts them in the namespace.
    std::string agentSetup() {
        fs::create_directories(trail());
        NetTrailFiles::write(NetTrailSettings{true, true, Clock::now() - std::chrono::hours(72)}, trail() / "settings.json");
        const fs::path project = folder_ / "project";
        fs::create_directories(project);
        fs::copy_file("/bin/sh", folder_ / "claude");
        const fs::path conversations =
            home_ / ".claude" / "projects" / LiveSessions::projectFolderName(fs::canonical(project).string());
        fs::create_directories(conversations);
        std::ofstream(conversations / "older.jsonl") << R"({"type":"custom-title","customTitle":"Old talk"})" << "\n";
        fs::last_write_time(conversations / "older.jsonl", fs::file_time_type::clock::now() - std::chrono::hours(2));
        std::ofstream(conversations / "c0ffee.jsonl") << R"({"type":"custom-title","customTitle":"Trail check"})" << "\n";
        // Besides the 5000 bytes, one datagram from a socket never connected: a UDP flow
        // without address.
        std::ofstream(folder_ / "client.py") << "import socket, time\n"
                                                "s = socket.create_connection(('8.8.8.8', 443))\n"
                                                "s.sendall(b'*' * 5000)\n"
                                                "u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                                "u.sendto(b'?', ('8.8.8.8', 53))\n"
                                                "time.sleep(2)\n"
                                                "s.close()\n"
                                                "u.close()\n"
                                                "time.sleep(2)\n";
        std::ofstream(folder_ / "server.py") << "import socket\n"
                                                "l = socket.socket()\n"
                                                "l.bind(('8.8.8.8', 443))\n"
                                                "l.listen(4)\n"
                                                "while True:\n"
                                                "    c, _ = l.accept()\n"
                                                "    while c.recv(65536):\n"
                                                "        pass\n"
                                                "    c.close()\n";
        const std::string agent = "cd " + quoted(project) + " && " + quoted(folder_ / "claude") + " -c " +
                                  quoted("echo $$ > " + quoted(folder_ / "agent") + "; python3 " +
                                         quoted(folder_ / "client.py") + "; :");
        return dummyRoute() + " && ip addr add 8.8.8.8/32 dev lo && { python3 " + quoted(folder_ / "server.py") +
               " & echo $! >> " + quoted(folder_ / "helpers") + "; } && { ( while [ ! -e " + quoted(folder_ / "go") +
               " ]; do sleep 0.05; done; " + agent + " ) & echo $! >> " + quoted(folder_ / "helpers") + "; }";
    }

    TestFolder folder_;
    fs::path bin_;
    fs::path home_;
    std::map<std::string, std::string> env_;
    pid_t pid_ = -1;
    int input_ = -1;
};

TEST_F(Collector, RunsOnlyAsTheApplicationsChild) {
    fs::create_directories(folder_ / "elsewhere");
    fs::copy_file("/bin/bash", folder_ / "elsewhere" / "tavrin-kelvane");
    fs::copy_file("/bin/bash", bin_ / "other");
    const std::string tool = quoted(bin_ / "tavvan") + " nettrail </dev/null; :";
    struct Case {
        const char* name;
        std::string program;  // the parent, run with -c; empty: the test itself
    } cases[] = {
        {"a shell", ""},
        {"the application's name elsewhere", (folder_ / "elsewhere" / "tavrin-kelvane").string()},
        {"another name beside the tool", (bin_ / "other").string()},
    };
    for (const Case& c : cases) {
        Ran ran = c.program.empty() ? runTavvan({"nettrail"}, env_, (bin_ / "tavvan").string())
                                    : runTavvan({"-c", tool}, env_, c.program);
        if (!c.program.empty()) {
            // The parent shell's own status is that of ":"; the tool's shows in what it wrote.
            EXPECT_EQ(ran.status, 0) << c.name;
        } else {
            EXPECT_EQ(ran.status, 5) << c.name;
        }
        EXPECT_EQ(ran.err, refusal) << c.name;
        EXPECT_EQ(ran.out, "") << c.name;
    }
    Ran status = runTavvan({"-c", quoted(bin_ / "tavvan") + " nettrail </dev/null; echo $?"}, env_,
                           (folder_ / "elsewhere" / "tavrin-kelvane").string());
    EXPECT_EQ(status.out, "5\n");
    EXPECT_FALSE(fs::exists(trail())) << "a refused start touches no file";
}

TEST_F(Collector, StartsReadyAndReportsItsHealthAfterTheFirstSelfTest) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    // Started under a bare name, as a parent may start it: the self-test's child is still
    // this very program.
    start(dummyRoute(), "", false, "tavvan");
    std::optional<NetTrailMessage> health = awaitMessage(NetTrailMessage::Kind::health);
    ASSERT_TRUE(health && health->health) << slurp(folder_ / "out");
    EXPECT_EQ(lines().front(), R"({"type":"ready"})");
    EXPECT_EQ(health->health->names, NetTrailHealth::State::unavailable);
    EXPECT_EQ(health->health->collector, NetTrailHealth::State::degraded);
    EXPECT_EQ(health->health->selfTestOK, true);
    EXPECT_EQ(health->health->detail, (std::vector<std::string>{"owner table missing",
                                                                 "keychain refused the signing key: known list unsigned",
                                                                 "no resolver log on this system"}));
    EXPECT_EQ(finish(), 0);
    std::optional<NetTrailDay> today = savedDay();
    ASSERT_TRUE(today) << "the final save writes the day";
    EXPECT_TRUE(today->sessions.empty());
    EXPECT_EQ(today->other, NetTrailTotals{}) << "the self-test's flows never reach the day";
}

TEST_F(Collector, TheApplicationsSelfTestCommandIsCheckedAndReportedAtOnce) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    start(dummyRoute());
    std::optional<NetTrailMessage> first = awaitMessage(NetTrailMessage::Kind::health);
    ASSERT_TRUE(first && first->health && first->health->lastSelfTest) << slurp(folder_ / "out");
    const std::size_t seen = lines().size();
    send("selftest\n");
    // The run's own report, long before the hourly one; the minute's reports in between
    // carry the first test's time.
    std::optional<NetTrailHealth> second;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!second && std::chrono::steady_clock::now() < end) {
        std::vector<std::string> now = lines();
        for (std::size_t i = seen; i < now.size() && !second; ++i) {
            std::optional<NetTrailMessage> m = NetTrailMessage::parse(now[i]);
            if (m && m->health && m->health->lastSelfTest && *m->health->lastSelfTest > *first->health->lastSelfTest)
                second = m->health;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(second) << "the commanded self-test was never checked: " << slurp(folder_ / "out");
    EXPECT_EQ(second->selfTestOK, true);
    EXPECT_EQ(finish(), 0);
}

TEST_F(Collector, ASelfTestWithoutARouteToTheSilentAddressFailsThatProbe) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    start("");
    std::optional<NetTrailMessage> health = awaitMessage(NetTrailMessage::Kind::health);
    ASSERT_TRUE(health && health->health) << slurp(folder_ / "out");
    EXPECT_EQ(health->health->selfTestOK, false);
    EXPECT_EQ(health->health->detail.back(), "self-test: TEST-NET: not seen");
    EXPECT_EQ(finish(), 0);
}

TEST_F(Collector, EndsBySigtermAfterSavingAndIgnoresLinesThatAreNoCommands) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    start(dummyRoute());
    ASSERT_TRUE(awaitMessage(NetTrailMessage::Kind::ready));
    const fs::path known = trail() / "known-owners.json";
    send("hello\n" + std::string(10 << 20, 'x') + "\n\xff\xfe reload\n");
    send("reload\n");
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!fs::exists(known) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(known)) << "reload saves";
    ASSERT_TRUE(awaitMessage(NetTrailMessage::Kind::health));
    pid_t tool = collector();
    ASSERT_GT(tool, 0);
    ::kill(tool, SIGTERM);
    EXPECT_EQ(finish(false), 128 + SIGTERM);
    const fs::path copy = trail() / "known-owners.copy.json";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(slurp(known), slurp(copy));
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(known.c_str(), &file), 0);
    ASSERT_EQ(::stat(trail().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    for (const std::string& line : lines()) {
        std::optional<NetTrailMessage> m = NetTrailMessage::parse(line);
        ASSERT_TRUE(m) << line;
        EXPECT_NE(m->type, NetTrailMessage::Kind::alert);
    }
}

TEST_F(Collector, AnAgentsConnectionsAreAlertedAndBookedUnderItsSessionWithItsConversation) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    const std::string setup = agentSetup();
    start(setup, "--asn " + quoted(ownerTable()));
    ASSERT_TRUE(awaitMessage(NetTrailMessage::Kind::health)) << slurp(folder_ / "out");
    std::ofstream(folder_ / "go") << "";
    std::optional<NetTrailMessage> alert = awaitMessage(NetTrailMessage::Kind::alert);
    ASSERT_TRUE(alert && alert->alert) << slurp(folder_ / "out");
    const std::string agentPid = slurp(folder_ / "agent").substr(0, slurp(folder_ / "agent").find('\n'));
    EXPECT_EQ(alert->alert->agent, "claude");
    EXPECT_EQ(alert->alert->asn, 64500u);
    EXPECT_EQ(alert->alert->owner, "EXAMPLE-NET");
    EXPECT_TRUE(alert->alert->session.starts_with("claude-" + agentPid + "-")) << alert->alert->session;
    // The flows close after 2 s, while the agent still runs; "reload" saves until the day
    // shows both closed.
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end && !closedInDay(alert->alert->session)) {
        send("reload\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(finish(), 0);

    std::optional<NetTrailDay> today = savedDay();
    ASSERT_TRUE(today);
    ASSERT_TRUE(today->sessions.count(alert->alert->session)) << "no session " << alert->alert->session;
    const NetTrailSessionDay& session = today->sessions.at(alert->alert->session);
    EXPECT_EQ(session.session.folder, fs::canonical(folder_ / "project").string());
    EXPECT_EQ(session.session.title, "Trail check");
    EXPECT_EQ(session.session.transcript, "c0ffee");
    ASSERT_TRUE(session.entries.count("o:EXAMPLE-NET"));
    const NetTrailEntry& entry = session.entries.at("o:EXAMPLE-NET");
    EXPECT_GE(entry.tx, 4700u);
    EXPECT_LE(entry.tx, 5700u);
    EXPECT_EQ(session.udpNoAddress, 1);
}

TEST_F(Collector, AnotherUsersAgentIsOnlyOtherTraffic) {
    if (::geteuid() != 0) GTEST_SKIP() << "running the collector as another user needs root";
    if (std::system("unshare -n ip link set lo up 2>/dev/null") != 0) GTEST_SKIP() << "unshare -n is not permitted here";
    const std::string setup = agentSetup();
    // The collector runs as user 65534; the agent and its listener stay root's.
    fs::permissions(folder_.path(), fs::perms::all);
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + quoted(home_)).c_str()), 0);
    start(setup, "--asn " + quoted(ownerTable()), true);
    ASSERT_TRUE(awaitMessage(NetTrailMessage::Kind::health)) << slurp(folder_ / "out");
    std::ofstream(folder_ / "go") << "";
    const auto end = std::chrono::steady_clock::now() + patience;
    auto other = [this] {
        std::optional<NetTrailDay> today = savedDay();
        return today ? today->other.connections : 0;
    };
    while (std::chrono::steady_clock::now() < end && other() == 0) {
        send("reload\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(finish(), 0);
    std::optional<NetTrailDay> today = savedDay();
    ASSERT_TRUE(today);
    EXPECT_GT(today->other.connections, 0);
    EXPECT_TRUE(today->sessions.empty());
    EXPECT_FALSE(awaitMessage(NetTrailMessage::Kind::alert));
}

}  // namespace
}  // namespace netTrailCollectorTest
