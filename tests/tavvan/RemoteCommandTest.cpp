#include "FakeRelayProcess.hpp"
#include "ProgramLines.hpp"
#include "TestFolder.hpp"
#include "RunTavvan.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"
#include "TermHostProcess.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remoteCommandTest {
namespace {

using tavvantest::runTavvan;

// A scratch home whose remote folder the tool and the test share, with devices paired in it.
class RemoteCommandTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A host `remote on` started ends with the test.
        const pid_t pid = hostPeer::hostPid(scratch.socket());
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            EXPECT_TRUE(waitFor([&] { return !Term::TermHostLauncher::answers(scratch.socket()); }, 30));
        }
    }
    static RemoteIdentity::Device device(const std::string& name, const Crypto::X25519Key& key) {
        return {name, {key.publicKey()}, RemoteIdentity::now(), std::nullopt};
    }
    // Remote access on, the session host at a relay started here (its listen seen there), and
    // a pairing opened: `pairingLink` is the link `remote pair` printed.
    void relayedHostPairing() {
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::macID();
        RemoteIdentity::relayToken();
        relay = std::make_unique<FakeRelayProcess>(std::vector<std::filesystem::path>{RemoteIdentity::folder()});
        tavvantest::Ran on = runTavvan({"remote", "on"}, {{"TAVRIN_VANTOR_RELAY", relay->base}});
        ASSERT_EQ(on.status, 0) << on.err;
        ASSERT_TRUE(relay->event("listen", std::chrono::seconds(30)));
        tavvantest::Ran pair = runTavvan({"remote", "pair"});
        ASSERT_EQ(pair.status, 0) << pair.err;
        pairingLink = pair.out.substr(0, pair.out.find('\n'));
    }

    hostHarness::ScratchHome scratch;
    std::unique_ptr<FakeRelayProcess> relay;
    std::string pairingLink;
};

TEST_F(RemoteCommandTest, StatusOnOffAndRevokeSayWhatTheyDid) {
    const Crypto::X25519Key phone = Crypto::X25519Key::generate();
    struct Step {
        std::vector<std::string> words;
        std::string out;
        int status;
    };
    const std::vector<Step> first = {
        {{"remote"}, "Remote access off, 0 paired device(s).\n", 0},
        {{"remote", "devices"}, "No paired devices.\n", 0},
        {{"remote", "off"}, "Remote access off.\n", 0},
    };
    for (const Step& s : first) {
        tavvantest::Ran ran = runTavvan(s.words);
        EXPECT_EQ(ran.out, s.out) << s.words.back();
        EXPECT_EQ(ran.status, s.status) << s.words.back();
    }

    tavvantest::Ran on = runTavvan({"remote", "on"});
    EXPECT_EQ(on.out, "Remote access on (" + RemoteIdentity::deviceName() + ").\n");
    EXPECT_EQ(on.status, 0);
    EXPECT_TRUE(Term::TermHostLauncher::answers(scratch.socket()));
    // The host's listener keeps its port in the remote folder, and the status line ends with it.
    ASSERT_TRUE(waitFor([] { return RemoteIdentity::listenPort().has_value(); }, 30));
    const std::string port = std::to_string(*RemoteIdentity::listenPort());
    ASSERT_TRUE(waitFor([&] { return termHostProcess::listeningPort() == RemoteIdentity::listenPort(); }, 30));

    RemoteIdentity::saveDevices({device("My Phone", phone)});
    const std::vector<Step> then = {
        {{"remote", "status"}, "Remote access on, 1 paired device(s), port " + port + ".\n", 0},
        {{"remote", "revoke", "Nobody"}, "No device named Nobody.\n", 1},
        {{"remote", "revoke"}, "No device named .\n", 1},
        {{"remote", "revoke", "My", "Phone"}, "Revoked My Phone.\n", 0},
        {{"remote"}, "Remote access on, 0 paired device(s), port " + port + ".\n", 0},
        {{"remote", "off"}, "Remote access off.\n", 0},
        {{"remote"}, "Remote access off, 0 paired device(s).\n", 0},
    };
    for (const Step& s : then) {
        tavvantest::Ran ran = runTavvan(s.words);
        EXPECT_EQ(ran.out, s.out) << s.words.back();
        EXPECT_EQ(ran.status, s.status) << s.words.back();
    }
}

// Whether something accepts TCP connections on 127.0.0.1 at `port`.
bool accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A lending machine without Avahi is named by "HOST:PORT": its listener keeps the port while
// it is free, through remote access going off and on and the session host starting anew, and
// a start that finds it taken serves elsewhere for that run only.
TEST_F(RemoteCommandTest, TheListenerKeepsItsPortThroughOffOnAndARestartAndAPortTakenAtOneStartMovesItForThatRunOnly) {
    auto hostOn = [&] {
        tavvantest::Ran on = runTavvan({"remote", "on"});
        ASSERT_EQ(on.status, 0) << on.err;
        ASSERT_TRUE(Term::TermHostLauncher::answers(scratch.socket()));
    };
    auto hostStopped = [&] {
        const pid_t pid = hostPeer::hostPid(scratch.socket());
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGTERM);
        ASSERT_TRUE(waitFor([&] { return !Term::TermHostLauncher::answers(scratch.socket()); }, 30));
    };
    auto status = [] { return runTavvan({"remote"}).out; };
    // The running host names its port once its listener is up.
    auto named = [&](std::uint16_t port) {
        const std::string line = "Remote access on, 0 paired device(s), port " + std::to_string(port) + ".\n";
        return waitFor([&] { return status() == line; }, 30);
    };

    ASSERT_NO_FATAL_FAILURE(hostOn());
    ASSERT_TRUE(waitFor([] { return RemoteIdentity::listenPort().has_value(); }, 30));
    const std::uint16_t port = *RemoteIdentity::listenPort();
    ASSERT_TRUE(waitFor([&] { return accepts(port); }, 30));
    EXPECT_TRUE(named(port)) << status();

    // Off: the listener goes at the host's next step; on again: the same port.
    ASSERT_EQ(runTavvan({"remote", "off"}).status, 0);
    ASSERT_TRUE(waitFor([&] { return !accepts(port); }, 30)) << "the listener stayed";
    ASSERT_NO_FATAL_FAILURE(hostOn());
    EXPECT_TRUE(waitFor([&] { return accepts(port); }, 30)) << "not back on port " << port;
    EXPECT_EQ(RemoteIdentity::listenPort(), port);

    // A new session host takes it again.
    ASSERT_NO_FATAL_FAILURE(hostStopped());
    ASSERT_NO_FATAL_FAILURE(hostOn());
    EXPECT_TRUE(waitFor([&] { return accepts(port); }, 30)) << "not back on port " << port;
    EXPECT_TRUE(named(port)) << status();

    // With no host nothing listens: the line says so rather than naming the kept port.
    ASSERT_NO_FATAL_FAILURE(hostStopped());
    EXPECT_EQ(status(), "Remote access on, 0 paired device(s) (the host is not running).\n");

    // Taken by another program while the host starts: another port for that run, named by
    // the status line, and the kept port stays the kept one.
    {
        Remote::TcpListener squatter("::", port);
        ASSERT_NO_FATAL_FAILURE(hostOn());
        std::optional<std::uint16_t> other;
        ASSERT_TRUE(waitFor([&] { return (other = termHostProcess::listeningPort()).has_value(); }, 30));
        EXPECT_NE(*other, port);
        EXPECT_TRUE(accepts(*other));
        EXPECT_TRUE(named(*other)) << status();
        EXPECT_EQ(RemoteIdentity::listenPort(), port);
        ASSERT_NO_FATAL_FAILURE(hostStopped());
    }
    // Free again: the next start listens on the kept port.
    ASSERT_NO_FATAL_FAILURE(hostOn());
    EXPECT_TRUE(named(port)) << status();
    EXPECT_TRUE(accepts(port));
    EXPECT_EQ(RemoteIdentity::listenPort(), port);
}

// A device's id: the first 8 hexadecimal digits of its public key.
std::string idOf(const Crypto::X25519Key& key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : key.publicKey().substr(0, 4)) id += std::string{digits[b >> 4], digits[b & 0xf]};
    return id;
}

// Devices are named after their host: a phone and a Mac may both be "vm", and a paired
// peer may name itself after another device's id. A revoke that could mean more than one
// device revokes none.
TEST_F(RemoteCommandTest, ARevokeThatCouldMeanTwoDevicesRevokesNeitherAndAnIdRevokesOne) {
    const Crypto::X25519Key phone = Crypto::X25519Key::generate(), mac = Crypto::X25519Key::generate(),
                            mimic = Crypto::X25519Key::generate();
    RemoteIdentity::saveDevices({device("vm", phone), device("vm", mac), device(idOf(phone), mimic)});
    auto keys = [] {
        std::vector<std::string> left;
        for (const RemoteIdentity::Device& d : RemoteIdentity::devices()) left.push_back(d.key.raw);
        return left;
    };

    tavvantest::Ran listed = runTavvan({"remote", "devices"});
    ASSERT_EQ(listed.status, 0);
    std::istringstream lines(listed.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << listed.out;
    EXPECT_TRUE(rows[0].starts_with("vm  added ") && rows[0].ends_with("  id " + idOf(phone))) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("vm  added ") && rows[1].ends_with("  id " + idOf(mac))) << rows[1];

    tavvantest::Ran both = runTavvan({"remote", "revoke", "vm"});
    EXPECT_EQ(both.out, "2 devices are named vm: revoke one by its id (tavvan remote devices).\n");
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(keys().size(), 3u);
    // The phone's id is also the third device's name.
    tavvantest::Ran mimicked = runTavvan({"remote", "revoke", idOf(phone)});
    EXPECT_EQ(mimicked.status, 1) << mimicked.out;
    EXPECT_EQ(keys().size(), 3u);

    tavvantest::Ran byId = runTavvan({"remote", "revoke", idOf(mac)});
    EXPECT_EQ(byId.out, "Revoked " + idOf(mac) + ".\n");
    EXPECT_EQ(byId.status, 0);
    EXPECT_EQ(keys(), (std::vector<std::string>{phone.publicKey(), mimic.publicKey()}));
    // One device of the name left: the name is enough.
    tavvantest::Ran byName = runTavvan({"remote", "revoke", "vm"});
    EXPECT_EQ(byName.out, "Revoked vm.\n");
    EXPECT_EQ(byName.status, 0);
    EXPECT_EQ(keys(), std::vector<std::string>{mimic.publicKey()});
}

TEST_F(RemoteCommandTest, PairPrintsTheLinkAndTheCodeThatIsOpen) {
    tavvantest::Ran ran = runTavvan({"remote", "pair"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::size_t cut = ran.out.find('\n');
    ASSERT_NE(cut, std::string::npos);
    std::optional<Remote::PairingInfo> link = Remote::PairingInfo::parse(ran.out.substr(0, cut), Remote::LinkFlavor::main);
    ASSERT_TRUE(link);
    EXPECT_EQ(ran.out.substr(cut + 1), "code " + link->code + ", valid 10 minutes, once\n");
    EXPECT_EQ(link->code.size(), 8u);
    EXPECT_TRUE(RemoteIdentity::pairingOpen());
}

TEST_F(RemoteCommandTest, DevicesSayWhichHaveNotificationsOn) {
    const Crypto::X25519Key a = Crypto::X25519Key::generate(), b = Crypto::X25519Key::generate();
    RemoteIdentity::saveDevices({device("Phone A", a), device("Phone B", b)});
    RemotePushRegistration registration;
    registration.token = "tok";
    registration.key = Base64::encoded(PushBox::newKey());
    registration.environment = "production";
    registration.language = "en";
    PushNotifier::registerDevice(registration, Remote::base64URLEncoded(b.publicKey()));
    tavvantest::Ran ran = runTavvan({"remote", "devices"});
    ASSERT_EQ(ran.status, 0);
    std::istringstream lines(ran.out);
    std::string lineA, lineB;
    std::getline(lines, lineA);
    std::getline(lines, lineB);
    EXPECT_TRUE(lineA.starts_with("Phone A  added ")) << lineA;
    EXPECT_EQ(lineA.find("notifications on"), std::string::npos) << lineA;
    EXPECT_TRUE(lineA.ends_with("  id " + idOf(a))) << lineA;
    EXPECT_TRUE(lineB.starts_with("Phone B  added ")) << lineB;
    EXPECT_TRUE(lineB.ends_with("  notifications on  id " + idOf(b))) << lineB;
}

TEST_F(RemoteCommandTest, NotifyTestSendsThroughTheRelayUnderThePhonesKeyOrSaysNothingWasSent) {
    tavvantest::Ran none = runTavvan({"remote", "notify-test"});
    EXPECT_EQ(none.out, "Nothing sent: remote access off, no iPhone with notifications on, or the relay refused.\n");
    EXPECT_EQ(none.status, 1);

    RemoteIdentity::setEnabled(true);
    RemoteIdentity::macID();
    RemoteIdentity::relayToken();
    FakeRelayProcess relay({RemoteIdentity::folder()});
    const Crypto::X25519Key phone = Crypto::X25519Key::generate();
    RemoteIdentity::saveDevices({device("My Phone", phone)});
    const std::string pushKey = PushBox::newKey();
    RemotePushRegistration registration;
    registration.token = "tok";
    registration.key = Base64::encoded(pushKey);
    registration.environment = "production";
    registration.language = "ru";
    PushNotifier::registerDevice(registration, Remote::base64URLEncoded(phone.publicKey()));

    tavvantest::Ran sent = runTavvan({"remote", "notify-test"}, {{"TAVRIN_VANTOR_RELAY", relay.base}});
    EXPECT_EQ(sent.out, "Sent to 1 iPhone(s).\n");
    EXPECT_EQ(sent.status, 0);
    std::optional<nlohmann::json> post = relay.event("post");
    ASSERT_TRUE(post);
    nlohmann::json body = nlohmann::json::parse(post->at("body").get<std::string>());
    std::optional<PushMessage> opened = PushBox::open(body.at("payload").get<std::string>(), pushKey);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, (PushMessage{"test", "Tavrin Kelvane", "Проверка с Mac: уведомления приходят.", std::nullopt,
                                    std::nullopt}));
}

TEST_F(RemoteCommandTest, APairedMacReachesTheHostThroughTheRelayAndGetsItsStatusEveryThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(relayedHostPairing());

    // The other Mac: a home of its own, nothing found on the local network.
    TestFolder other;
    std::filesystem::create_directories(other.path() / "registry");
    ProgramLines mac({"env", "HOME=" + other.path().string(), "XDG_DATA_HOME=" + (other.path() / "data").string(),
                      "XDG_CONFIG_HOME=" + (other.path() / "config").string(), REMOTE_DRIVER, "peer", pairingLink, "--registry",
                      (other.path() / "registry").string(), "--relay", relay->base});
    const auto connectedBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<nlohmann::json> connected;
    int statuses = 0;
    while (std::chrono::steady_clock::now() < connectedBy && statuses < 3) {
        std::optional<std::string> line = mac.line(std::chrono::seconds(30));
        if (!line) break;
        const nlohmann::json event = nlohmann::json::parse(*line, nullptr, false);
        if (!event.is_object()) continue;
        if (event.value("event", "") == "state" && event.value("state", "") == "connected") connected = event;
        if (event.value("event", "") == "status" && event.contains("macName") && event["macName"].is_string()) {
            EXPECT_EQ(event["macName"], RemoteIdentity::deviceName());
            ++statuses;
        }
    }
    ASSERT_TRUE(connected) << "no link";
    EXPECT_EQ(connected->value("viaRelay", ""), "true");
    EXPECT_EQ(statuses, 3);  // the first and two more the peer asked for on its own
}

// The simulated phone of the remote driver, through the relay to this machine's gateway, with
// a viewer key of its own folder; `code` goes in its hello.
struct RelayedPhone : ProgramLines {
    RelayedPhone(const FakeRelayProcess& relay, const Remote::PairingInfo& link, const TestFolder& folder,
                 const std::string& code)
        : ProgramLines({REMOTE_DRIVER, "--folder", folder.path().string(), "--relay", relay.base, "device", "--relay",
                        link.macID, Remote::base64URLEncoded(link.key), "--code", code, "--main"}) {}

    // The next event line named `name` within `limit`, others skipped; nothing when the link
    // closed first (its "closed" line is then `ended`).
    std::optional<nlohmann::json> next(const std::string& name, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::optional<std::string> l =
                line(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
            if (!l) return std::nullopt;
            nlohmann::json j = nlohmann::json::parse(*l, nullptr, false);
            if (!j.is_object()) continue;
            const std::string event = j.value("event", "");
            if (event == name) return j;
            if (event == "closed") {
                ended = j;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // The next control message of `op` the phone got; what the host says meanwhile (its
    // welcome, a terminal's title) is passed over.
    std::optional<nlohmann::json> answer(const std::string& op) {
        while (std::optional<nlohmann::json> m = next("message"))
            if (m->at("message").value("op", "") == op) return m->at("message");
        return std::nullopt;
    }
    void ask(const nlohmann::json& message) { write(message.dump() + "\n"); }

    std::optional<nlohmann::json> ended;
};

TEST_F(RemoteCommandTest, APhoneThroughTheRelayPairsOnceWithTheCodeAndDrivesTheHost) {
    ASSERT_NO_FATAL_FAILURE(relayedHostPairing());
    std::optional<Remote::PairingInfo> link = Remote::PairingInfo::parse(pairingLink, Remote::LinkFlavor::main);
    ASSERT_TRUE(link);

    // A wrong code reaches the gateway and is not answered: the link ends without a handshake.
    TestFolder strangerFolder, phoneFolder, secondFolder;
    RelayedPhone stranger(*relay, *link, strangerFolder, link->code == "00000000" ? "11111111" : "00000000");
    ASSERT_TRUE(relay->event("bridged"));
    EXPECT_FALSE(stranger.next("ready"));
    EXPECT_TRUE(stranger.ended);
    RelayedPhone phone(*relay, *link, phoneFolder, link->code);
    ASSERT_TRUE(phone.next("ready"));
    ASSERT_TRUE(relay->event("bridged"));
    // The code is spent: a second phone with it is not answered either.
    RelayedPhone second(*relay, *link, secondFolder, link->code);
    ASSERT_TRUE(relay->event("bridged"));
    EXPECT_FALSE(second.next("ready"));
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(RemoteIdentity::devices().size(), 1u);

    phone.ask({{"op", "list"}});
    EXPECT_TRUE(phone.answer("sessions"));

    phone.ask({{"op", "create"}, {"command", "echo from-the-phone; sleep 100"}, {"cols", 80}, {"rows", 24}});
    std::optional<nlohmann::json> created = phone.answer("created");
    ASSERT_TRUE(created);
    const std::string session = created->value("session", "");
    ASSERT_FALSE(session.empty());
    std::optional<nlohmann::json> output;
    while ((output = phone.next("frame")) && output->value("session", "") != session) {
    }
    ASSERT_TRUE(output) << "no output of the new terminal";
    EXPECT_EQ(output->value("kind", ""), "output");
    EXPECT_GT(output->value("bytes", 0), 0);

    struct Case {
        const char* op;
        nlohmann::json answer;
    };
    for (const Case& c : {Case{"vantor.foo", {{"op", "error"}, {"error", "unknown op vantor.foo"}}},
                          Case{"runner.offer", {{"op", "error"}, {"error", "runner: home network only"}}}}) {
        phone.ask({{"op", c.op}});
        std::optional<nlohmann::json> answer = phone.answer("error");
        ASSERT_TRUE(answer) << c.op;
        EXPECT_EQ(*answer, c.answer) << c.op;
    }
}

}  // namespace
}  // namespace remoteCommandTest
