/*
 * Runs the remote driver as separate processes over shared folders, to check what must hold
 * between processes: one code admits one device, a damaged key gets one replacement, and a revoke
 * stays in force. A driver takes its command as arguments and prints its events as JSON lines,
 * from which `field` takes one member of the next matching line, so the order of the reads
 * matters. A responder listens on the loopback address, and its peers are other drivers, raw
 * connections sending framed bytes, or a Python program.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "ProgramLines.hpp"
#include "TestFolder.hpp"
#include "RemoteCore/LinkRecorder.hpp"

#include "Platform/Files.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/NoiseIK.hpp"
#include "RemoteCore/UrlText.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace remoteDriverTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The remote driver with `args` after "--folder FOLDER".
struct Driver : ProgramLines {
    Driver(const fs::path& folder, std::vector<std::string> args) : ProgramLines(argv(folder, std::move(args))) {}
    // Static because it runs before the base class is constructed from its result.
    static std::vector<std::string> argv(const fs::path& folder, std::vector<std::string> args) {
        args.insert(args.begin(), {REMOTE_DRIVER, "--folder", folder.string()});
        return args;
    }
    // A member of the next line holding `text`; empty when there is none.
    std::string field(const std::string& text, const std::string& name, std::chrono::milliseconds limit = 20s) {
        std::optional<std::string> l = lineWith(text, limit);
        if (!l) return {};
        std::optional<Json::Value> member = Json::Value::parse(*l, Json::Form::store).member(name);
        // A missing or null member gives the text "null", while a line that never came gives an
        // empty string, so a failed comparison tells the two apart.
        return member && !member->isNull() ? member->asText() : std::string("null");
    }
};

struct Responder : Driver {
    explicit Responder(const fs::path& folder) : Driver(folder, {"respond", "0"}) {
        // Port 0 lets the system choose a free port, which the "listening" line then names. If
        // that line does not come, stoi throws on the empty text and the test ends there.
        port = static_cast<std::uint16_t>(std::stoi(field("listening", "port")));
    }
    std::uint16_t port = 0;
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

struct Pairing {
    std::string link, code, key;
    explicit Pairing(const fs::path& folder) {
        // The driver lives only as long as this constructor. The pairing it opened stays in the
        // folder, where a responder started later finds it.
        Driver pair(folder, {"pair"});
        std::optional<std::string> l = pair.line();
        // With no output the three strings stay empty, which the tests then notice.
        if (!l) return;
        Json::Value v = Json::Value::parse(*l, Json::Form::store);
        link = v.member("link")->asText();
        code = v.member("code")->asText();
        key = v.member("key")->asText();
    }
};

TEST(RemoteDriver, PairingOnARemoteFolderThatIsALinkFailsWithTheRefusal) {
    TestFolder top;
    fs::create_directories(top / "elsewhere");
    fs::create_symlink(top / "elsewhere", top / "mac");
    Driver pair(top / "mac", {"pair"});
    EXPECT_EQ(pair.field("\"event\"", "reason"),
              "no pairing was opened: " + (top / "mac").string() + ": a link; not used for remote access");
    // The refusal shows in the exit status as well as in the printed reason.
    EXPECT_EQ(pair.wait(), 1);
    EXPECT_TRUE(fs::is_empty(top / "elsewhere"));
}

TEST(RemoteDriver, APairingLinkParsesBackAndItsCodeAdmitsOneDeviceOfTwoRespondersAtOnce) {
    TestFolder top;
    Pairing pairing(top / "mac");
    std::optional<Remote::PairingInfo> info = Remote::PairingInfo::parse(pairing.link, Remote::LinkFlavor::main);
    ASSERT_TRUE(info) << pairing.link;
    EXPECT_EQ(info->code, pairing.code);
    EXPECT_EQ(Remote::base64URLEncoded(info->key), pairing.key);

    // Both responders serve the same folder, so the single pairing is contested by two processes,
    // not by two links of one process.
    Responder one(top / "mac"), two(top / "mac");
    Driver phone(top / "phone", {"initiate", one.address(), pairing.key, "--code", pairing.code});
    Driver tablet(top / "tablet", {"initiate", two.address(), pairing.key, "--code", pairing.code});
    phone.closeInput();
    tablet.closeInput();
    std::string first = phone.field("\"event\"", "event"), second = tablet.field("\"event\"", "event");
    // Either device may win, so the test counts how many got "ready" as their first event and does
    // not name one.
    EXPECT_EQ((first == "ready") + (second == "ready"), 1) << first << " " << second;
    Driver devices(top / "mac", {"devices"});
    EXPECT_TRUE(devices.line());
    // A second line would mean that the losing device had been saved as well.
    EXPECT_EQ(devices.line(), std::nullopt);
}

TEST(RemoteDriver, ProcessesFindingAShortIdentityKeyAgreeOnOneNewKey) {
    TestFolder top;
    fs::create_directories(top / "mac");
    ::chmod((top / "mac").c_str(), 0700);
    ASSERT_TRUE(Files::writeAtomically(top / "mac/identity.key", std::string(31, 'k')));
    std::vector<std::unique_ptr<Driver>> drivers;
    // All twenty are started before any output is read, so that they can meet over the same
    // damaged file.
    for (int i = 0; i < 20; ++i) drivers.push_back(std::make_unique<Driver>(top / "mac", std::vector<std::string>{"pair"}));
    std::set<std::string> keys;
    for (auto& d : drivers) keys.insert(d->field("pairing", "key"));
    EXPECT_EQ(keys.size(), 1u);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(top / "mac")) aside += e.path().filename().string().rfind("identity.key.bad-", 0) == 0;
    // A process that moved aside the key another had just made would leave a second such file.
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(Files::read(top / "mac/identity.key")->size(), 32u);
}

TEST(RemoteDriver, ARevokeFromAnotherProcessIsNeverUndoneByAnAdmission) {
    TestFolder top;
    RemoteIdentity::setFolderOverride(top / "mac");
    const std::string key(32, 'K');
    RemoteIdentity::saveDevices({{"phone", {key}, Clock::now(), std::nullopt}});
    std::atomic<bool> revoked = false, stop = false, admittedAfter = false;
    std::thread admitting([&] {
        while (!stop) {
            // `revoked` is read before the call. An admission already under way when the revoke
            // finished is legitimate, so only one begun afterwards counts as a failure.
            bool wasRevoked = revoked;
            if (RemoteIdentity::authorize(key, Remote::RemoteHello::make("phone")) && wasRevoked) admittedAfter = true;
        }
    });
    // Gives the loop time to be admitting steadily before the other process revokes.
    std::this_thread::sleep_for(100ms);
    Driver revoke(top / "mac", {"revoke", Remote::base64URLEncoded(key)});
    EXPECT_EQ(revoke.wait(), 0);
    revoked = true;
    // Further admissions run after the revoke; one that wrote back an old device list would bring
    // the phone back.
    std::this_thread::sleep_for(300ms);
    stop = true;
    admitting.join();
    EXPECT_FALSE(admittedAfter);
    EXPECT_TRUE(RemoteIdentity::devices().empty());
    RemoteIdentity::setFolderOverride(std::nullopt);
}

TEST(RemoteDriver, AReplayedFirstMessageOpensALinkTheReplayerCannotUse) {
    TestFolder top;
    RemoteIdentity::setFolderOverride(top / "mac");
    Crypto::X25519Key device = Crypto::X25519Key::generate();
    std::string responderKey = RemoteIdentity::identityKey().publicKey();
    RemoteIdentity::saveDevices({{"phone", {device.publicKey()}, Clock::now() - 3600s, std::nullopt}});
    RemoteIdentity::setFolderOverride(std::nullopt);
    Responder mac(top / "mac");

    Remote::NoiseIK genuine(Remote::NoiseIK::Role::initiator, device, responderKey, Remote::LinkFlavor::main.prologue);
    // The bytes are kept because the same message is sent twice, first by the device and then by
    // the replayer.
    std::string one = genuine.writeMessage1(*Remote::RemoteHello::make("phone").encoded());
    {
        RawPeer first = RawPeer::connect(mac.port);
        first.write(framed(one));
        EXPECT_FALSE(first.readMessage().empty());
    }
    EXPECT_EQ(mac.field("ready", "link"), "1");
    // Saved dates have whole seconds, so after more than a second a changed lastSeen could not
    // look the same by chance.
    std::this_thread::sleep_for(1100ms);
    Driver before(top / "mac", {"devices"});
    std::string seen = before.field("device", "lastSeen");

    RawPeer replayer = RawPeer::connect(mac.port);
    replayer.write(framed(one));
    // The copied message is authentic, so the responder answers it and reports link 2 as ready.
    // Without the device's private keys, however, the replayer cannot derive the keys for what
    // follows.
    EXPECT_FALSE(replayer.readMessage().empty());
    EXPECT_EQ(mac.field("\"ready\"", "link"), "2");
    Driver after(top / "mac", {"devices"});
    // An opened link alone is no proof of the device, so lastSeen must not have moved.
    EXPECT_EQ(after.field("device", "lastSeen"), seen);
    // These 64 bytes were not encrypted with the link's keys, so the responder's next line about
    // link 2 must be its closing.
    replayer.write(framed(std::string(64, 'r')));
    std::optional<std::string> next = mac.lineWith("\"link\":\"2\"");
    ASSERT_TRUE(next);
    EXPECT_NE(next->find("\"closed\""), std::string::npos) << *next;
    EXPECT_NE(next->find("\"reason\":\"decrypt\""), std::string::npos) << *next;
}

TEST(RemoteDriver, BeforeReadyAHugeMessageADeepHelloAndASilentPeerEndTheLink) {
    TestFolder top;
    Pairing pairing(top / "mac");
    Responder mac(top / "mac");
    {
        RawPeer big = RawPeer::connect(mac.port);
        // 65 KiB is more than a message may hold before the link is ready, so it is refused for
        // its length.
        big.write(framed(std::string(65 * 1024, 'b')));
        EXPECT_EQ(mac.field("closed", "reason"), "bad length");
    }
    {
        // The code is valid, but an extra member nests 30,000 arrays. The hello must be refused
        // without exhausting the stack, and the code in it must admit nobody.
        const std::string deep = "{\"name\":\"deep\",\"version\":1,\"pairingCode\":\"" + pairing.code + "\",\"x\":" +
                                 std::string(30'000, '[') + std::string(30'000, ']') + "}";
        ASSERT_TRUE(Files::writeAtomically(top / "hello.json", deep));
        Driver deepHello(top / "phone", {"initiate", mac.address(), pairing.key, "--hello", (top / "hello.json").string()});
        deepHello.closeInput();
        EXPECT_EQ(mac.field("closed", "reason"), "not paired");
        Driver devices(top / "mac", {"devices"});
        EXPECT_EQ(devices.line(), std::nullopt);
    }
    RawPeer silent = RawPeer::connect(mac.port);
    auto started = std::chrono::steady_clock::now();
    // Waits up to 30 s, because the default of 20 s would equal the upper bound checked below and
    // leave no margin.
    EXPECT_EQ(mac.field("closed", "reason", 30s), "handshake: timed out");
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 14s);
    EXPECT_LE(waited, 20s);
}

TEST(RemoteDriver, APeerWrittenApartFromTheLinkExchangesFramesBothWays) {
    TestFolder top;
    Pairing pairing(top / "mac");
    Responder mac(top / "mac");
    // The number passed last has to come back in the program's final line.
    ProgramLines python({"python3", std::string(TAVRIN_FIXTURES) + "/remote-peers/noise_peer.py",
                         std::to_string(mac.port), pairing.key, pairing.code, "150000"});
    std::optional<std::string> ready = python.line(30s);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->rfind("ready ", 0), 0u) << *ready;
    EXPECT_NE(ready->find(RemoteIdentity::deviceName()), std::string::npos);
    // The responder's line comes first: it prints the frame before it sends it back.
    EXPECT_EQ(mac.field("\"frame\"", "session"), "py");
    EXPECT_EQ(python.line(30s), "frame 3 py 150000 True");
}

}  // namespace
}  // namespace remoteDriverTest
