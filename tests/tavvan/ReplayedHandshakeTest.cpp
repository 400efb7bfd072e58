// A paired phone's handshake, seen on the way and sent again from other addresses of this
// machine by someone who holds no key, against the built programs: a lending home runs
// `tavvan term-host` with its gateway at the fake relay; this test's own home is the paired
// Mac that asks it for runner offers and links to it through the relay; the phone is the
// remote driver's. The replays are answered but never become links, and they end at their
// deadline, while the phone, the Mac and the offers keep working.

#include "FakeRelayProcess.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "ProgramLines.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "TestFolder.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/StatusFixture.hpp"
#include "tavvan/TermHostProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace replayedHandshakeTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `work` with the environment `env` adds, and gives the test's own back.
template <class Work> void within(const std::map<std::string, std::string>& env, Work work) {
    std::map<std::string, std::optional<std::string>> kept;
    for (const auto& [name, value] : env) {
        const char* was = std::getenv(name.c_str());
        kept[name] = was ? std::optional<std::string>(was) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    RemoteIdentity::setFolderOverride(std::nullopt);
    work();
    for (const auto& [name, value] : kept) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    RemoteIdentity::setFolderOverride(std::nullopt);
}

// The lending home: its HOME, XDG folders and data directory, remote access on, the phone
// and the sending home paired, the sender allowed to send jobs, and its owner away (its
// login manager, a stand-in first on PATH, calls the session idle since long ago).
struct LendingHome {
    std::map<std::string, std::string> env;
    fs::path remoteFolder;
    std::string macID;
    std::string key;  // its identity's public key, raw

    LendingHome(const fs::path& top, const std::string& phone, const std::string& sender) {
        const fs::path home = top / "home", bin = top / "bin";
        fs::create_directories(home);
        fs::create_directories(bin);
        writeProgram(bin / "loginctl",
                     "#!/bin/sh\necho IdleHint=yes\necho IdleSinceHint=1000000\necho LockedHint=no\n");
        writeProgram(bin / "busctl", "#!/bin/sh\nexit 1\n");
        env = {{"HOME", home.string()},
               {"TAVVAN_STORE_DIR", (home / "store").string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_CACHE_HOME", (home / "cache").string()},
               {"XDG_STATE_HOME", (home / "state").string()},
               {"PATH", bin.string() + ":" + std::getenv("PATH")}};
        within(env, [&] {
            key = RemoteIdentity::identityKey().publicKey();
            macID = RemoteIdentity::macID();
            RemoteIdentity::relayToken();
            remoteFolder = RemoteIdentity::folder();
            RemoteIdentity::setEnabled(true);
            RemoteIdentity::Device phoneDevice{"Phone", {phone}, Clock::now(), std::nullopt};
            RemoteIdentity::Device senderDevice{"Sender", {sender}, Clock::now(), std::nullopt};
            RemoteIdentity::saveDevices({phoneDevice, senderDevice});
            RemoteIdentity::setRunner(senderDevice.id(), true);
        });
    }
    fs::path status() const { return fs::path(env.at("TAVVAN_STORE_DIR")) / "status.json"; }

    static void writeProgram(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }
};

// The lending home's status, kept fresh every 2 s while the test runs, so that its runner
// host offers itself whatever the machine running the tests is doing.
class FreshStatus {
public:
    explicit FreshStatus(fs::path file) : file_(std::move(file)) {
        save();
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, 2s, [this] { return stopping_; })) save();
        });
    }
    ~FreshStatus() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void save() {
        std::error_code ignored;
        fs::create_directories(file_.parent_path(), ignored);
        VantorStore::saveStatus(tavvantest::freshSnapshot(4), file_);
    }
    fs::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The next JSON line of `program` whose event is `name`, others skipped; nothing when it
// ended or closed its link first, or after `limit`.
std::optional<nlohmann::json> nextEvent(ProgramLines& program, const std::string& name,
                                        std::chrono::milliseconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::optional<std::string> l = program.line(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        if (!l) return std::nullopt;
        nlohmann::json j = nlohmann::json::parse(*l, nullptr, false);
        if (!j.is_object()) continue;
        if (j.value("event", "") == name) return j;
        if (j.value("event", "") == "closed") return std::nullopt;
    }
    return std::nullopt;
}

// The simulated phone with the viewer key of its own folder, on a link of its own to
// `address`; once ready it asks for the session list by itself.
struct PhoneLink : ProgramLines {
    PhoneLink(const fs::path& folder, const std::string& address, const std::string& key)
        : ProgramLines({REMOTE_DRIVER, "--folder", folder.string(), "device", address, key, "--main"}) {}
    // The next control message of `op`; what else the host says meanwhile is passed over.
    std::optional<nlohmann::json> answer(const std::string& op) {
        while (std::optional<nlohmann::json> m = nextEvent(*this, "message"))
            if (m->at("message").value("op", "") == op) return m->at("message");
        return std::nullopt;
    }
    void ask(const nlohmann::json& message) { write(message.dump() + "\n"); }
};

// A paired Mac's link (this home's) to the lending home, through the relay at once.
struct MacLink : ProgramLines {
    MacLink(const std::string& macID, const std::string& key, const fs::path& registry, const std::string& relay)
        : ProgramLines({"env", "TAVRIN_PEER_RELAY=1", REMOTE_DRIVER, "peer", macID, key, "Lender", "--registry",
                        registry.string(), "--relay", relay}) {}
    // Connected through the relay, and the lending home's status came, within a minute.
    bool served() {
        const auto until = std::chrono::steady_clock::now() + 60s;
        auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        };
        while (std::optional<nlohmann::json> state = nextEvent(*this, "state", left()))
            if (state->value("state", "") == "connected") {
                if (state->value("viaRelay", "") != "true") return false;
                std::optional<nlohmann::json> status = nextEvent(*this, "status", left());
                return status && !status->at("macName").is_null();
            }
        return false;
    }
};

TEST(ReplayedHandshake, EightyReplaysOfAPhonesFirstMessageGetNoLinkAndEndWhileThePhoneAMacAndRunnerOffersKeepWorking) {
    TestFolder top;
    // This home: the test's own data folders, with a HOME of its own.
    fs::create_directories(top.path() / "sender");
    ::setenv("HOME", (top.path() / "sender").c_str(), 1);
    const fs::path phoneFolder = top.path() / "phone";
    RemoteIdentity::setFolderOverride(phoneFolder);
    const std::string phoneKey = RemoteIdentity::viewerKey().publicKey();
    RemoteIdentity::setFolderOverride(std::nullopt);
    LendingHome lender(top.path() / "lender", phoneKey, RemoteIdentity::viewerKey().publicKey());
    FreshStatus fresh(lender.status());
    FakeRelayProcess relay({lender.remoteFolder});
    ASSERT_GT(relay.port, 0);

    std::map<std::string, std::string> hostEnv = lender.env;
    hostEnv["TAVRIN_VANTOR_RELAY"] = relay.base;
    const pid_t host = termHostProcess::startHost(hostEnv);
    ASSERT_GT(host, 0);
    struct Ends {
        pid_t host;
        ~Ends() {
            ::kill(host, SIGTERM);
            EXPECT_EQ(termHostProcess::waitExit(host, 60), 0);
        }
    } ends{host};
    // The port as its owner learns it: from the running host, through `tavvan remote`.
    std::optional<std::uint16_t> listening;
    ASSERT_TRUE(waitFor([&] { return (listening = termHostProcess::listeningPort(hostEnv)).has_value(); }, 60));
    ASSERT_TRUE(relay.event("listen", 60s));
    const std::string port = std::to_string(*listening), address = "127.0.0.1:" + port;
    const std::string key = Remote::base64URLEncoded(lender.key);
    RunnersConfig{true, {RunnerTarget{lender.macID, "Lender", {lender.key}, address}}}.save();
    auto offered = [] {
        const tavvantest::Ran ran = tavvantest::runTavvan({"runners"});
        return ran.out.starts_with("Lender: free") ? std::string("free") : ran.out + ran.err;
    };
    ASSERT_EQ(offered(), "free");

    // The phone's handshake passes an observer on the way, which keeps its first message.
    const std::string script = std::string(TAVRIN_FIXTURES) + "/remote-peers/replay_peer.py";
    const fs::path recorded = top.path() / "first-message";
    {
        ProgramLines observer({"python3", script, "record", port, recorded.string()});
        std::optional<std::string> listening = observer.lineWith("listening", 30s);
        ASSERT_TRUE(listening);
        PhoneLink seen(phoneFolder, "127.0.0.1:" + listening->substr(10), key);
        ASSERT_TRUE(nextEvent(seen, "ready"));
        ASSERT_TRUE(observer.lineWith("recorded", 30s));
        ASSERT_TRUE(seen.answer("sessions"));
        seen.closeInput();
        EXPECT_EQ(seen.wait(), 0);
    }
    PhoneLink phone(phoneFolder, address, key);
    ASSERT_TRUE(nextEvent(phone, "ready"));
    ASSERT_TRUE(phone.answer("sessions"));

    // Eighty replays from four addresses. The gateway saw that first message go by: it
    // answers none of them.
    ProgramLines replays({"python3", script, "replay", port, recorded.string(), "80", "127.0.0.2", "127.0.0.3",
                          "127.0.0.4", "127.0.0.5"});
    std::optional<std::string> settled = replays.lineWith("settled", 120s);
    ASSERT_TRUE(settled);
    int answered = 0, refused = 0;
    std::istringstream(settled->substr(8)) >> answered >> refused;
    EXPECT_EQ(answered, 0) << *settled;
    EXPECT_EQ(answered + refused, 80) << *settled;

    // While they wait: the phone is answered, on its link and on a new one from its own
    // address; a Mac links through the relay; the runner offers itself.
    phone.ask({{"op", "list"}});
    EXPECT_TRUE(phone.answer("sessions"));
    {
        PhoneLink again(phoneFolder, address, key);
        EXPECT_TRUE(nextEvent(again, "ready"));
        EXPECT_TRUE(again.answer("sessions"));
    }
    EXPECT_EQ(offered(), "free");
    fs::create_directories(top.path() / "registry");
    MacLink mac(lender.macID, key, top.path() / "registry", relay.base);
    EXPECT_TRUE(mac.served());

    // Every replay is closed by its deadline, and the others stay served.
    std::optional<std::string> ended = replays.line(180s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->starts_with("closed ")) << *ended;
    phone.ask({{"op", "list"}});
    EXPECT_TRUE(phone.answer("sessions"));
    EXPECT_EQ(offered(), "free");
}

}  // namespace
}  // namespace replayedHandshakeTest
