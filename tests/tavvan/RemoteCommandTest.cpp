#include "FakeRelayProcess.hpp"
#include "ProgramLines.hpp"
#include "TestFolder.hpp"
#include "RunTavvan.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"

#include <gtest/gtest.h>

#include <csignal>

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

    hostHarness::ScratchHome scratch;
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

    RemoteIdentity::saveDevices({device("My Phone", phone)});
    const std::vector<Step> then = {
        {{"remote", "status"}, "Remote access on, 1 paired device(s).\n", 0},
        {{"remote", "revoke", "Nobody"}, "No device named Nobody.\n", 1},
        {{"remote", "revoke"}, "No device named .\n", 1},
        {{"remote", "revoke", "My", "Phone"}, "Revoked My Phone.\n", 0},
        {{"remote"}, "Remote access on, 0 paired device(s).\n", 0},
    };
    for (const Step& s : then) {
        tavvantest::Ran ran = runTavvan(s.words);
        EXPECT_EQ(ran.out, s.out) << s.words.back();
        EXPECT_EQ(ran.status, s.status) << s.words.back();
    }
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
    EXPECT_FALSE(lineA.ends_with("notifications on")) << lineA;
    EXPECT_TRUE(lineB.starts_with("Phone B  added ")) << lineB;
    EXPECT_TRUE(lineB.ends_with("  notifications on")) << lineB;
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
    RemoteIdentity::setEnabled(true);
    RemoteIdentity::macID();
    RemoteIdentity::relayToken();
    FakeRelayProcess relay({RemoteIdentity::folder()});
    tavvantest::Ran on = runTavvan({"remote", "on"}, {{"TAVRIN_VANTOR_RELAY", relay.base}});
    ASSERT_EQ(on.status, 0) << on.err;
    ASSERT_TRUE(relay.event("listen", std::chrono::seconds(30)));
    tavvantest::Ran pair = runTavvan({"remote", "pair"});
    ASSERT_EQ(pair.status, 0) << pair.err;
    const std::string link = pair.out.substr(0, pair.out.find('\n'));

    // The other Mac: a home of its own, nothing found on the local network.
    TestFolder other;
    std::filesystem::create_directories(other.path() / "registry");
    ProgramLines mac({"env", "HOME=" + other.path().string(), "XDG_DATA_HOME=" + (other.path() / "data").string(),
                      "XDG_CONFIG_HOME=" + (other.path() / "config").string(), REMOTE_DRIVER, "peer", link, "--registry",
                      (other.path() / "registry").string(), "--relay", relay.base});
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

}  // namespace
}  // namespace remoteCommandTest
