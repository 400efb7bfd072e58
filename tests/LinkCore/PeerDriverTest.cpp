#include "ProgramLines.hpp"
#include "TestFolder.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "RemoteCore/UrlText.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peerDriverTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the remote driver on the remote folder `folder`.
struct Driver : ProgramLines {
    Driver(const fs::path& folder, std::vector<std::string> args) : ProgramLines(argv(folder, std::move(args))) {}
    static std::vector<std::string> argv(const fs::path& folder, std::vector<std::string> args) {
        args.insert(args.begin(), {REMOTE_DRIVER, "--folder", folder.string()});
        return args;
    }
    // A member of the next line holding `text`; empty when none came in time.
    std::string field(const std::string& text, const std::string& name, std::chrono::milliseconds limit = 30s) {
        std::optional<std::string> l = lineWith(text, limit);
        if (!l) return {};
        std::optional<Json::Value> member = Json::Value::parse(*l, Json::Form::store).member(name);
        return member && !member->isNull() ? member->asText() : std::string("null");
    }
    void say(const std::string& command) { write(command + "\n"); }
};

// The two machines of a pairing: the Mac answering with `respond`, the viewer's folder beside it,
// and the folder of entries both look for each other in.
struct Macs {
    TestFolder top;
    fs::path mac = top / "mac";
    fs::path laptop = top / "laptop";
    fs::path registry = top / "registry";
    std::string link;

    Macs() {
        Driver pair(mac, {"pair"});
        link = pair.field("pairing", "link");
    }
    fs::path answers(const std::string& json) {
        fs::path file = top / "answers.json";
        std::ofstream(file) << json;
        return file;
    }
    std::optional<Remote::PairingInfo> pairing() const { return Remote::PairingInfo::parse(link, Remote::LinkFlavor::main); }
};

// A viewer's connection to a port on 127.0.0.1.
int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::int64_t residentKiB(pid_t pid) {
    std::optional<std::string> status = Files::read("/proc/" + std::to_string(pid) + "/status");
    if (!status) return 0;
    std::size_t at = status->find("VmRSS:");
    return at == std::string::npos ? 0 : std::stoll(status->substr(at + 6));
}

TEST(PeerDriver, ANearbyMacIsAskedForItsStatusFourTimesInNineSeconds) {
    Macs macs;
    Driver mac(macs.mac, {"respond", "0", "--registry", macs.registry.string(), "--name", "Studio Pro", "--answers",
                          macs.answers(R"({"vantor.quit":{"op":"vantor.quit","data":"{\"ok\":true,\"message\":\"Quit\"}"}})")
                              .string()});
    ASSERT_FALSE(mac.field("listening", "port").empty());
    Driver peer(macs.laptop, {"peer", macs.link, "--registry", macs.registry.string()});
    EXPECT_EQ(peer.field("\"state\":\"connected\"", "viaRelay"), "false");
    EXPECT_EQ(peer.field("renamed", "name"), "Studio Pro");
    const auto ready = std::chrono::steady_clock::now();
    for (int asked = 1; asked <= 4; ++asked) ASSERT_TRUE(mac.lineWith("\"op\":\"vantor.status\"", 15s)) << asked;
    EXPECT_LT(std::chrono::steady_clock::now() - ready, 9500ms);
    // A quit: its notice, then one more status request.
    peer.say("quit Safari /opt/safari 42 force");
    EXPECT_EQ(peer.field("\"event\":\"notice\"", "message"), "Quit");
    EXPECT_TRUE(mac.lineWith("\"op\":\"vantor.status\"", 5s));
}

TEST(PeerDriver, ASilentMacFailsTheHandshakeAfterFifteenSeconds) {
    Macs macs;
    Driver mac(macs.mac, {"respond", "0", "--registry", macs.registry.string(), "--silent"});
    ASSERT_FALSE(mac.field("listening", "port").empty());
    std::optional<Remote::PairingInfo> pairing = macs.pairing();
    ASSERT_TRUE(pairing);
    Driver peer(macs.laptop, {"peer", pairing->macID, Remote::base64URLEncoded(pairing->key), "Studio", "--registry",
                              macs.registry.string()});
    ASSERT_TRUE(mac.lineWith("accepted"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(peer.lineWith("failed(handshake: timed out)", 40s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 14s);
}

// The relay token of the Mac whose remote folder is `mac`, made when it has none yet.
fs::path withRelayToken(const fs::path& mac) {
    RemoteIdentity::setFolderOverride(mac);
    RemoteIdentity::relayToken();
    RemoteIdentity::setFolderOverride(std::nullopt);
    return mac;
}

// The relay of the tests, reading the Mac's id and token from its folder.
struct Relay : ProgramLines {
    explicit Relay(const fs::path& mac) : ProgramLines({FAKE_RELAY, "--mac", withRelayToken(mac).string()}) {
        std::optional<std::string> l = lineWith("listening", 30s);
        if (l) base = Json::Value::parse(*l, Json::Form::store).member("base")->asText();
    }
    std::string base;
};

TEST(PeerDriver, WithNothingNearbyTheRelayIsTakenAtTwoAndAHalfSeconds) {
    Macs macs;
    Relay relay(macs.mac);
    ASSERT_FALSE(relay.base.empty());
    Driver mac(macs.mac, {"respond", "0", "--relay", relay.base, "--name", "Studio Pro"});
    ASSERT_TRUE(mac.lineWith("\"state\":\"listening\"", 30s));
    const auto start = std::chrono::steady_clock::now();
    Driver peer(macs.laptop, {"peer", macs.link, "--relay", relay.base});
    ASSERT_TRUE(relay.lineWith("\"event\":\"connect\"", 30s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2400ms);
    EXPECT_EQ(peer.field("\"state\":\"connected\"", "viaRelay"), "true");
    EXPECT_TRUE(mac.lineWith("\"op\":\"vantor.status\"", 10s));
}

TEST(PeerDriver, NoMacAtTheRelayIsMacOfflineAndTriedAgainFiveSecondsLater) {
    Macs macs;
    Relay relay(macs.mac);
    ASSERT_FALSE(relay.base.empty());
    std::optional<Remote::PairingInfo> pairing = macs.pairing();
    ASSERT_TRUE(pairing);
    struct Case {
        const char* variable;
        std::chrono::milliseconds firstAfter;
    } cases[] = {{"1", 0ms}, {"true", 2400ms}};
    for (const Case& c : cases) {
        ::setenv("TAVRIN_PEER_RELAY", c.variable, 1);
        const auto start = std::chrono::steady_clock::now();
        Driver peer(macs.laptop, {"peer", pairing->macID, Remote::base64URLEncoded(pairing->key), "Studio", "--relay",
                                  relay.base});
        ::unsetenv("TAVRIN_PEER_RELAY");
        EXPECT_TRUE(peer.lineWith("failed(Mac offline)", 30s)) << c.variable;
        const auto first = std::chrono::steady_clock::now();
        EXPECT_GE(first - start, c.firstAfter) << c.variable;
        if (c.firstAfter == 0ms) {
            EXPECT_LT(first - start, 2400ms) << "TAVRIN_PEER_RELAY=1 waits for nothing";
        }
        // The retry: searching again, then the relay once more, about five seconds after the failure.
        EXPECT_TRUE(peer.lineWith("failed(Mac offline)", 30s)) << c.variable;
        EXPECT_GE(std::chrono::steady_clock::now() - first, 4900ms) << c.variable;
    }
}

// A screen the Mac echoes: another user's viewer gets no byte, and a viewer that stops reading
// while a gigabyte passes through costs the peer no more than 64 MB and ends with "screen.close".
class PeerDriverScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mac.field("listening", "port").empty());
        ASSERT_EQ(peer.field("\"state\":\"connected\"", "viaRelay"), "false");
        peer.say("screen");
        std::string text = peer.field("\"event\":\"screen\"", "port");
        ASSERT_FALSE(text.empty() || text == "null") << "no port";
        port = static_cast<std::uint16_t>(std::stoi(text));
    }

    Macs macs;
    Driver mac{macs.mac, {"respond", "0", "--registry", macs.registry.string(), "--answers",
                          macs.answers(R"({"screen.open":[{"op":"screen.opened"}]})").string()}};
    Driver peer{macs.laptop, {"peer", macs.link, "--registry", macs.registry.string()}};
    std::uint16_t port = 0;
};

TEST_F(PeerDriverScreens, AViewerOfAnotherUserGetsNoByte) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a viewer as another user needs root";
    // nobody's viewer: says hello and reads until its connection ends (closed or reset).
    ProgramLines stranger({"/usr/bin/setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups",
                           "/usr/bin/python3", "-c",
                           "import socket\n"
                           "s=socket.create_connection(('127.0.0.1'," + std::to_string(port) + "))\n"
                           "s.sendall(b'RFB hello')\n"
                           "got=b''\n"
                           "while True:\n"
                           "    try: b=s.recv(65536)\n"
                           "    except ConnectionResetError: break\n"
                           "    if not b: break\n"
                           "    got+=b\n"
                           "print(len(got))\n"});
    EXPECT_EQ(stranger.line(30s), "0");
    EXPECT_EQ(stranger.wait(), 0);
    // This user's viewer is served: its bytes come back from the Mac.
    int viewer = connectTo(port);
    ASSERT_GE(viewer, 0);
    ASSERT_EQ(::send(viewer, "x", 1, MSG_NOSIGNAL), 1);
    char back = 0;
    EXPECT_EQ(::recv(viewer, &back, 1, 0), 1);
    EXPECT_EQ(back, 'x');
    ::close(viewer);
    // The Mac opened the probe and that one stream, none for the stranger.
    std::string probe = mac.field("\"op\":\"screen.open\"", "session");
    EXPECT_EQ(probe.rfind("screen:probe-", 0), 0u) << probe;
    EXPECT_TRUE(mac.lineWith("\"op\":\"screen.open\"", 5s));
    EXPECT_FALSE(mac.lineWith("\"op\":\"screen.open\"", 2s));
}

TEST_F(PeerDriverScreens, AViewerThatStopsReadingWhileAGigabyteArrivesCostsAtMostSixtyFourMegabytes) {
    const std::int64_t before = residentKiB(peer.pid());
    int viewer = connectTo(port);
    ASSERT_GE(viewer, 0);
    std::string stream = mac.field("\"op\":\"screen.open\"", "session");
    if (stream.rfind("screen:probe-", 0) == 0) stream = mac.field("\"op\":\"screen.open\"", "session");
    ASSERT_EQ(stream.rfind("screen:", 0), 0u);
    // Writes a gigabyte and reads nothing; the echo comes back and waits for the viewer.
    std::int64_t peak = before;
    const std::string chunk(1 << 20, 'v');
    std::size_t sent = 0;
    while (sent < (1ull << 30)) {
        pollfd p{viewer, POLLOUT, 0};
        if (::poll(&p, 1, 20'000) <= 0 || (p.revents & (POLLERR | POLLHUP))) break;
        ssize_t put = ::send(viewer, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
        if (sent % (16u << 20) < chunk.size()) peak = std::max(peak, residentKiB(peer.pid()));
    }
    std::optional<std::string> closed = mac.lineWith("\"op\":\"screen.close\"", 60s);
    ASSERT_TRUE(closed);
    EXPECT_NE(closed->find(stream), std::string::npos);
    peak = std::max(peak, residentKiB(peer.pid()));
#ifndef TAVRIN_SANITIZED
    EXPECT_LE(peak - before, 64 * 1024) << "KiB more than before";
#else
    (void)peak;  // the checked allocator keeps freed memory in quarantine: resident size says nothing here
#endif
    ::close(viewer);
}

}  // namespace
}  // namespace peerDriverTest
