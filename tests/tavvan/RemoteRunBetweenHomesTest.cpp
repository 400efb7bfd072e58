// A job handed from one home to another on this machine, through the built programs: this
// test's own home sends with `tavvan run --remote-ok`, a second home runs `tavvan term-host`
// whose gateway lends itself to the first home's key. The lending home's owner is away: its
// login manager (a stand-in first on PATH) calls the session idle since long ago.

#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/StatusFixture.hpp"
#include "tavvan/TermHostProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace remoteRunBetweenHomesTest {
namespace {

namespace fs = std::filesystem;

// The TCP ports `pid` listens on.
std::set<std::uint16_t> listeningPorts(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::set<std::string> sockets;
    std::error_code error;
    for (fs::directory_iterator it(proc + "/fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(it->path(), ignored).string();
        if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
    }
    std::set<std::uint16_t> ports;
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::ifstream in(proc + table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state != "0A" || !sockets.count(inode)) continue;
            ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
        }
    }
    return ports;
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
        // Its state is written by this process under its folders; the test's own environment
        // comes back when the test ends, and before that below.
        std::map<std::string, std::string> kept;
        for (const auto& [name, value] : env) {
            const char* was = std::getenv(name.c_str());
            kept[name] = was ? was : "";
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        RemoteIdentity::setFolderOverride(std::nullopt);
        key = RemoteIdentity::identityKey().publicKey();
        macID = RemoteIdentity::macID();
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::Device device{"Sender", {sender}, Clock::now(), std::nullopt};
        RemoteIdentity::saveDevices({device});
        RemoteIdentity::setRunner(device.id(), true);
        tavvantest::freshStatus(4);
        for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    static void writeProgram(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }
};

TEST(RemoteRunBetweenHomes, AJobSentFromOneHomeRunsUnderTheOthersTermHostAndItsOutputAndExitComeBack) {
    queuetest::freshQueue();
    tavvantest::freshStatus(1);
    TestFolder work;
    const fs::path copy = work.path() / "copy";
    fs::create_directories(copy);
    std::ofstream(copy / "input.txt") << "from the sender\n";
    ASSERT_EQ(std::system(("cd '" + copy.string() + "' && git init -q . && git add input.txt").c_str()), 0);
    fs::current_path(copy);

    LendingHome lender(RemoteIdentity::viewerKey().publicKey());
    const pid_t host = termHostProcess::startHost(lender.env);
    ASSERT_GT(host, 0);
    std::set<std::uint16_t> ports;
    EXPECT_TRUE(waitFor([&] { return !(ports = listeningPorts(host)).empty(); }, 60));
    if (ports.size() == 1) {
        RunnerTarget target{lender.macID, "Lender", {lender.key}, "127.0.0.1:" + std::to_string(*ports.begin())};
        RunnersConfig{true, {target}}.save();
        // The sending home's watch would have found it free.
        RunnerOffer offer;
        offer.id = lender.macID;
        offer.name = "Lender";
        offer.free = true;
        offer.seen = Clock::now();
        offer.reason = "free";
        JobQueue::saveRunners({offer});

        // This home's one slot is taken by a job of its own: one that may go away goes (once
        // the queue has seen the load of the job that just started).
        const fs::path release = work.path() / "release";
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
            EXPECT_EQ(ran.out, "from the sender\nhome " + lender.env.at("HOME") + "\n") << ran.err;
            EXPECT_NE(ran.err.find("tavvan: sent to Lender"), std::string::npos) << ran.err;
        }
        std::ofstream(release) << "";
        EXPECT_EQ(local.get().status, 0);
        std::vector<QueueRecord> history = JobQueue::history(Clock::now());
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history[0].status.value_or(-1) + history[1].status.value_or(-1), 3);
    } else {
        ADD_FAILURE() << ports.size() << " listening ports";
    }
    ::kill(host, SIGTERM);
    EXPECT_EQ(termHostProcess::waitExit(host, 60), 0);
}

}  // namespace
}  // namespace remoteRunBetweenHomesTest
