#include "RunTavvan.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"
#include "Platform/FakeLogin1.hpp"
#include "TermHostProcess.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include "Platform/Files.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace termHostCommandTest {
namespace {

using hostHarness::Client;
using hostHarness::message;
using hostHarness::ScratchHome;
using hostPeer::hostPid;
using termHostProcess::startHost;
using termHostProcess::waitExit;
using VantorStore::Action;

// The name in /proc's stat stands in parentheses and may itself hold spaces and parentheses, so
// the fields are counted from the last one. For "42 (a) b) S 7 ..." the text after ") " is "S 7
// ...", which gives state S and parent 7. A process that has ended meanwhile gives -1.
pid_t parentOf(pid_t pid) {
    const std::string text = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

// Processes running "sleep 1000" below `ancestor`.
int sleepsBelow(pid_t ancestor) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        // Only entries named by digits alone are processes; this also keeps std::stoi below from
        // throwing on names such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string args = Files::read(entry.path() / "cmdline").value_or("");
        // Arguments in cmdline each end in a NUL, so the length is given: 6 bytes for "sleep" and
        // 5 for "1000". Without it the string would stop at "sleep". A shell that merely has
        // "sleep 1000" within its own command does not match.
        if (args != std::string("sleep\0" "1000\0", 11)) continue;
        // Climbs from the process towards init. The -1 of a process that vanished on the way ends
        // the climb as well, and that process is not counted.
        for (pid_t p = std::stoi(name); p > 1; p = parentOf(p))
            if (p == ancestor) {
                ++count;
                break;
            }
    }
    return count;
}

// Empty when no list comes within 2 seconds and also when the list holds no session or several, so
// waiting on it demands exactly one.
std::optional<Term::TermSessionInfo> onlySession(Client& client) {
    client.send(message("list"));
    auto list = client.next("sessions", 2);
    if (!list || !list->sessions || list->sessions->size() != 1) return std::nullopt;
    return list->sessions->at(0);
}

TEST(TermHostCommand, OneHostRestoresOnceAndSavesOnSigterm) {
    ScratchHome scratch;
    std::filesystem::path saved = scratch.data() / "TavrinVantor/term-sessions";
    std::filesystem::create_directories(saved);
    // The saved folder does not exist, so the restore must cope with that and still run the
    // command.
    std::ofstream(saved / "sessions.json")
        << R"([{"id":"0a1b2c3d","cols":80,"rows":24,"command":"sleep 1000","cwd":"/no/such/folder"}])";
    // The saved screen switches on mouse reporting and bracketed paste. Replayed as they are,
    // these modes would stay on for a program that never asked for them.
    std::ofstream(saved / "0a1b2c3d.screen") << "old screen line\r\n\x1b[?1000h\x1b[?2004h";
    ASSERT_TRUE(hostPeer::leaveStaleSocket(scratch.socket()));
    std::map<std::string, std::string> env = {{"LANGUAGE", "ru"}};
    std::vector<pid_t> started;
    // Five hosts start at once over a stale socket; whichever answers there is the host, and the
    // others must leave with status 0.
    for (int i = 0; i < 5; ++i) started.push_back(startHost(env));
    pid_t host = -1;
    ASSERT_TRUE(waitFor([&] { return (host = hostPid(scratch.socket())) > 0; }, 10));
    for (pid_t pid : started)
        if (pid != host) {
            EXPECT_EQ(waitExit(pid, 10), 0);
        }

    Client client(scratch.socket());
    ASSERT_TRUE(waitFor([&] {
        auto s = onlySession(client);
        return s && s->foreground == "sleep";
    }));
    // Two hosts restoring, or one restoring twice, would show here as more than one sleep.
    EXPECT_EQ(sleepsBelow(host), 1);
    client.send(message("attach", "0a1b2c3d"));
    ASSERT_TRUE(client.next("attached"));
    EXPECT_TRUE(client.outputHas("0a1b2c3d", "сессия восстановлена"));
    std::string replay = client.output("0a1b2c3d");
    // A missing old line fails too: find then gives npos, which is less than nothing.
    EXPECT_LT(replay.find("old screen line"), replay.find("сессия восстановлена"));
    EXPECT_EQ(replay.find("\x1b[?1000h"), std::string::npos);

    // A second host says nothing and leaves; a hang-up does not end the host.
    auto second = tavvantest::runTavvan({"term-host"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    ::kill(host, SIGHUP);
    client.send(message("list"));
    ASSERT_TRUE(client.next("sessions", 5));

    // Twenty sessions with full screens, then SIGTERM: all of them are written down.
    for (int i = 0; i < 19; ++i) client.create("seq -f 'line %g of a session with a full scrollback' 10000; sleep 1000");
    // The restored session and the 19 new ones make 20.
    ASSERT_TRUE(waitFor([&] {
        client.send(message("list"));
        auto list = client.next("sessions", 2);
        return list && list->sessions->size() == 20;
    }));
    // With the list gone, the records loaded below can only come from a save made after this
    // point.
    std::filesystem::remove(saved / "sessions.json");
    const std::filesystem::path mark = scratch.data() / "TavrinVantor/remote/run-mark.json";
    EXPECT_NE(Files::read(mark).value_or("").find("\"state\":\"running\""), std::string::npos);
    ::kill(host, SIGTERM);
    EXPECT_EQ(waitExit(host, 10), 0);
    // The notices' stop ran beside the host's own: the run is marked as ended cleanly.
    EXPECT_NE(Files::read(mark).value_or("").find("\"state\":\"stopped\""), std::string::npos);
    TermSessionStore store{saved};
    auto records = store.load();
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records[0].first.id, "0a1b2c3d");
    EXPECT_EQ(records[0].first.command, "sleep 1000");
}

std::vector<Action> typedLines() {
    std::vector<Action> out;
    for (const Action& a : VantorStore::recentActions(50))
        if (a.kind == "terminal_input") out.push_back(a);
    return out;
}

// Waits until the host has handled everything `client` sent before.
bool handled(Client& client) {
    client.send(message("list"));
    return client.next("sessions", 10).has_value();
}

TEST(TermHostCommand, ALineTypedFromThePhoneIntoAMultiplexerTerminalIsLoggedAsTheOwners) {
    ScratchHome scratch;
    // The multiplexer's client as an attach session runs it: it reads what is typed.
    std::filesystem::path qc = scratch.home() / ".local/bin/qc";
    std::filesystem::create_directories(qc.parent_path());
    std::ofstream(qc) << "#!/bin/sh\nexec cat >/dev/null\n";
    ::chmod(qc.c_str(), 0755);
    const std::optional<std::string> attach = QuilloSource::attachCommand("w1/a", false, qc.string());
    ASSERT_TRUE(attach);
    ChildGuard host = startHost();
    ASSERT_TRUE(waitFor([&] { return hostPid(scratch.socket()) > 0; }, 10));

    auto hello = [](Client& c, const char* name) {
        auto m = message("hello");
        m.client = name;
        c.send(m);
        return c.next("welcome").has_value();
    };
    Client mac(scratch.socket());
    Client phone(scratch.socket());
    ASSERT_TRUE(hello(mac, "mac:Mac") && hello(phone, "remote"));
    const std::string quillo = mac.create(*attach);
    const std::string plain = phone.create("exec cat >/dev/null");
    ASSERT_FALSE(quillo.empty() || plain.empty());
    phone.send(message("attach", quillo));
    ASSERT_TRUE(phone.next("attached"));

    // Typed on this machine, without a line end, or into a session of no multiplexer
    // terminal: nothing is logged.
    mac.type(quillo, "ls\r");
    // Two connections have no order between them. Waiting here makes sure the Mac's return is
    // dealt with before the phone's unfinished "ls" arrives.
    ASSERT_TRUE(handled(mac));
    phone.type(quillo, "ls");
    phone.type(plain, "ls\r");
    ASSERT_TRUE(handled(phone));
    EXPECT_TRUE(typedLines().empty());

    // This return completes the "ls" the phone typed earlier, so one line is logged now, and not
    // before.
    phone.type(quillo, "\r");
    ASSERT_TRUE(waitFor([] { return !typedLines().empty(); }, 10));
    phone.type(quillo, "pwd\n");
    ASSERT_TRUE(waitFor([] { return typedLines().size() == 2; }, 10));
    // Gives a surplus entry the time to show up before the log is read for the final count.
    ASSERT_TRUE(handled(phone));
    const std::vector<Action> lines = typedLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const Action& a : lines) {
        EXPECT_EQ(a.actor, "owner");
        EXPECT_EQ(a.kind, "terminal_input");
        EXPECT_EQ(a.pid, 0);
        EXPECT_EQ(a.name, "quillo w1/a");
        EXPECT_EQ(a.detail, "iPhone");
    }
    ::kill(host, SIGTERM);
    EXPECT_EQ(waitExit(host, 10), 0);
}

TEST(TermHostCommand, ASocketPathTooLongFailsWithTheReason) {
    ScratchHome scratch;
    // A Unix socket address on Linux has room for 108 bytes, path included; a folder name of 100
    // letters below the scratch folder goes past that.
    auto ran = tavvantest::runTavvan({"term-host"}, {{"XDG_DATA_HOME", (scratch.data() / std::string(100, 'd')).string()}});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "term-host: socket(" + std::to_string(ENAMETOOLONG) + "): File name too long\n");
}


TEST(TermHostCommand, HoldsASleepDelayWhileAwakeAndLetsEachSleepGoAtOnce) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    fakeLogin1::FakeLogin1 logind(bus.address, false);
    ASSERT_TRUE(logind.ready());
    ScratchHome scratch;
    ChildGuard host = startHost({{"DBUS_SYSTEM_BUS_ADDRESS", bus.address}});
    // The sleep's delay, then the shutdown's.
    ASSERT_TRUE(waitFor([&] { return logind.inhibitors() == 2; }, 10));
    // Each request holds the arguments of login1's Inhibit in order: what, who, why and mode.
    // Hence 0 is what is held up and 3 is the mode.
    auto request = logind.requests().at(0);
    EXPECT_EQ(request[0], "sleep");
    EXPECT_EQ(request[3], "delay");
    EXPECT_TRUE(logind.held(0));

    // Nothing waits for the moment before a sleep: the delay goes well before the
    // watcher's own 3-second limit would let it go.
    logind.announce(true);
    EXPECT_TRUE(waitFor([&] { return !logind.held(0); }, 2));
    logind.announce(false);
    // The count includes locks already released: the first is gone, yet the one taken after waking
    // makes three and has index 2.
    ASSERT_TRUE(waitFor([&] { return logind.inhibitors() == 3; }, 5));
    EXPECT_TRUE(logind.held(2));

    ::kill(host, SIGTERM);
    EXPECT_EQ(waitExit(host, 10), 0);
    EXPECT_FALSE(logind.held(2)) << "the delay ends with the host";
}

TEST(TermHostCommand, MarksItsRunEndedByAShutdownBeforeLettingTheShutdownGo) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    fakeLogin1::FakeLogin1 logind(bus.address, false);
    ASSERT_TRUE(logind.ready());
    ScratchHome scratch;
    const std::filesystem::path mark = scratch.data() / "TavrinVantor/remote/run-mark.json";
    auto state = [&] {
        return nlohmann::json::parse(Files::read(mark).value_or(""), nullptr, false).value("state", "");
    };
    ChildGuard host = startHost({{"DBUS_SYSTEM_BUS_ADDRESS", bus.address}});
    ASSERT_TRUE(waitFor([&] { return logind.inhibitors() == 2; }, 10));
    // The lock is looked up by what it holds up, so the test does not depend on the order in which
    // the host asks.
    std::optional<std::size_t> shutdownDelay;
    const auto requests = logind.requests();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i][0] == "shutdown" && requests[i][3] == "delay") shutdownDelay = i;
    ASSERT_TRUE(shutdownDelay);
    ASSERT_TRUE(waitFor([&] { return state() == "running"; }, 10));

    logind.announceShutdown(true);
    EXPECT_TRUE(waitFor([&] { return !logind.held(*shutdownDelay); }, 2));
    // Read once, without waiting: the mark must already be written when the lock is let go, since
    // the machine may go down right after.
    EXPECT_EQ(state(), "shutdown");
    ::kill(host, SIGTERM);
    EXPECT_EQ(waitExit(host, 10), 0);
    // A plain SIGTERM would leave "stopped" here, as the first test expects.
    EXPECT_EQ(state(), "shutdown") << "the stop after the shutdown's announcement keeps it";
}

}  // namespace
}  // namespace termHostCommandTest
