#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/PushStoreFixture.hpp"
#include "TermCore/Gateway/GatewayPeers.hpp"
#include "TermCore/Gateway/LinkAdmission.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/Waiting.hpp"

#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <atomic>

namespace remoteGatewayTest {
namespace {

using namespace std::chrono_literals;
using namespace Remote;
using gatewayPeers::DeviceLink;
using gatewayPeers::SilentPeer;
using Term::TermMessage;

TermMessage request(std::string_view op) { return RemotePayload::bare(op); }
TermMessage errorText(std::string text) {
    TermMessage m = Term::controlMessage("error");
    m.error = std::move(text);
    return m;
}

class RemoteGatewayTest : public PushStoreTest {
protected:
    void SetUp() override {
        PushStoreTest::SetUp();
        RemoteIdentity::identityKey();
        pair({&phone});
        host = std::make_unique<fakeHost::FakeHost>(
            socket(), [](Term::TermConnection& client, const Term::TermFrame& frame) {
                if (frame.kind == Term::TermFrame::Kind::control && frame.message.op == "list") {
                    TermMessage sessions = Term::controlMessage("sessions");
                    sessions.sessions = std::vector<Term::TermSessionInfo>{};
                    client.send(Term::TermFrame::control(sessions));
                }
            });
    }
    void TearDown() override {
        if (gateway) gateway->stop();
        gateway.reset();
        host.reset();
        PushStoreTest::TearDown();
    }

    std::string socket() const { return (hostFolder.path() / "term.sock").string(); }

    // A gateway on 127.0.0.1 whose steps run only when the test asks (refresh()), announced in memory.
    void startGateway(bool useRelay = false, std::chrono::milliseconds readyDeadline = 15s) {
        Term::RemoteGateway::Options options;
        options.discovery = Discovery::inMemory();
        options.listenHost = "127.0.0.1";
        options.after = [this](std::chrono::milliseconds, std::function<void()> work) {
            std::lock_guard lock(laterMutex);
            later.push_back(std::move(work));
        };
        options.now = [this] { return now.load(); };
        options.readyDeadline = readyDeadline;
        gateway = Term::RemoteGateway::make(socket(), options);
        gateway->useRelay = useRelay;
        gateway->services = [this](const TermMessage& m) { return services(m); };
        gateway->primaryInterface = [this] {
            std::lock_guard lock(primaryMutex);
            return primary;
        };
        gateway->start();
        ASSERT_TRUE(waitFor([&] { return gateway->state().port.has_value(); }, 20));
    }
    std::uint16_t port() { return gateway->state().port.value_or(0); }
    // Runs a step and waits until the gateway has done it.
    void step() {
        gateway->refresh();
        gateway->state();
    }

    Phone phone;
    TestFolder hostFolder;
    std::unique_ptr<fakeHost::FakeHost> host;
    std::shared_ptr<Term::RemoteGateway> gateway;
    std::function<std::optional<TermMessage>(const TermMessage&)> services = [](const TermMessage&) {
        return std::optional<TermMessage>{};
    };
    std::atomic<Date> now{Clock::fromSecondsSince1970(1'800'000'000)};
    std::mutex primaryMutex;
    std::optional<std::string> primary;
    std::mutex laterMutex;
    std::vector<std::function<void()>> later;
};

TEST_F(RemoteGatewayTest, APairedDeviceDrivesTheHostAndItsRequestsGoWhereTheyBelong) {
    services = [](const TermMessage& m) -> std::optional<TermMessage> {
        if (m.op == "vantor.status") return Term::controlMessage("vantor.status");
        return std::nullopt;
    };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    ASSERT_TRUE(waitFor([&] { return gateway->state().links == 1; }, 20));
    // The link's own connection to the host says who it is.
    ASSERT_TRUE(waitFor([&] { return !host->received().empty(); }, 20));
    EXPECT_EQ(host->received()[0].op, "hello");
    EXPECT_EQ(host->received()[0].client, "remote");

    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");

    struct Case {
        const char* op;
        TermMessage answer;
    };
    const Case cases[] = {
        {"vantor.status", Term::controlMessage("vantor.status")},
        {"vantor.foo", errorText("unknown op vantor.foo")},
        {"runner.offer", errorText("unknown op runner.offer")},  // over the local network: no runner host here
        {"vantor.quillo.open", errorText("quillo: qc is not installed on this Mac")},
        {"vantor.quillo.new", errorText("quillo: qc is not installed on this Mac")},
    };
    for (const Case& c : cases) {
        link.send(request(c.op));
        std::optional<TermMessage> answer = link.next();
        ASSERT_TRUE(answer) << c.op;
        EXPECT_EQ(*answer, c.answer) << c.op;
    }
    // None of those reached the host.
    for (const TermMessage& m : host->received()) EXPECT_TRUE(m.op == "hello" || m.op == "list") << m.op;
}

TEST_F(RemoteGatewayTest, ARevokedDevicesNextRequestIsNotAnsweredAndItsLinkClosesWithoutAStep) {
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    RemoteIdentity::revoke(phone.id());
    link.send(request("list"));
    link.send(request("vantor.foo"));
    EXPECT_TRUE(link.waitClosed(10s));
    EXPECT_TRUE(link.messages.empty());
    for (const TermMessage& m : host->received()) EXPECT_EQ(m.op, "hello");
}

TEST_F(RemoteGatewayTest, AStepClosesTheLinksOfUnpairedDevicesAndRemoteAccessOffClosesEverything) {
    startGateway();
    Phone other;
    pair({&phone, &other});
    DeviceLink kept(phone, DeviceLink::tcp(port()));
    DeviceLink unpaired(other, DeviceLink::tcp(port()));
    ASSERT_TRUE(kept.waitReady());
    ASSERT_TRUE(unpaired.waitReady());
    pair({&phone});
    step();
    EXPECT_TRUE(unpaired.waitClosed(10s));
    EXPECT_FALSE(kept.waitClosed(0s));

    RemoteIdentity::setEnabled(false);
    step();
    EXPECT_TRUE(kept.waitClosed(10s));
    EXPECT_TRUE(waitFor([&] { return gateway->state() == Term::RemoteGateway::State{}; }, 10));
    EXPECT_FALSE(gateway->isServing());
}

TEST_F(RemoteGatewayTest, AWrongPairingCodeGetsNoHandshakeAnswerAndTheRightOneAdmitsOnce) {
    startGateway();
    RemoteIdentity::saveDevices({});
    const std::string code = RemoteIdentity::newPairing().code;
    Phone stranger;
    {
        DeviceLink wrong(stranger, DeviceLink::tcp(port()), std::string("WRONG1"));
        EXPECT_TRUE(wrong.waitClosed());
        EXPECT_FALSE(wrong.ready);
    }
    {
        DeviceLink right(stranger, DeviceLink::tcp(port()), code);
        EXPECT_TRUE(right.waitReady());
    }
    Phone third;
    DeviceLink again(third, DeviceLink::tcp(port()), code);
    EXPECT_TRUE(again.waitClosed());
    EXPECT_FALSE(again.ready);
    ASSERT_EQ(RemoteIdentity::devices().size(), 1u);
    EXPECT_EQ(RemoteIdentity::devices()[0].id(), stranger.id());
}

TEST(LinkAdmission, PeersInTheirHandshakeAreCappedPerAddressPerRouteAndInAll) {
    using Term::LinkAdmission::admits;
    struct Case {
        Term::LinkAdmission::Counts open;
        bool admitted;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},     {{63, 15, 3}, true},  {{64, 0, 0}, false},
        {{20, 16, 0}, false},  {{20, 15, 4}, false}, {{20, 15, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admits(c.open), c.admitted)
            << c.open.links << " " << c.open.pendingOnRoute << " " << c.open.pendingFromAddress;
}

TEST_F(RemoteGatewayTest, SilentPeersFromOneAddressDoNotKeepAPairedDeviceOutAndAreClosedAtTheirDeadline) {
    startGateway(false, 6s);
    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<SilentPeer>("127.0.0.3", port()));
        ASSERT_GE(silent.back()->fd, 0);
    }
    // Four wait for their deadline; the others are closed at once.
    EXPECT_TRUE(waitFor([&] { return gateway->state().pending == 4; }, 10));
    std::size_t closedAtOnce = 0;
    for (auto& peer : silent) closedAtOnce += peer->closedBy(200ms) ? 1 : 0;
    EXPECT_EQ(closedAtOnce, 8u);

    DeviceLink link(phone, DeviceLink::tcp(port()));
    EXPECT_TRUE(link.waitReady());
    // At their deadline the silent ones go; the device stays.
    for (auto& peer : silent) EXPECT_TRUE(peer->closedBy(10s));
    EXPECT_TRUE(waitFor([&] { return gateway->state().pending == 0 && gateway->state().links == 1; }, 10));
}

TEST_F(RemoteGatewayTest, AtMostFourAnswersOfALinkRunAtOnceAndSixtyFourWaitingCloseIt) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int running = 0, most = 0;
    services = [&](const TermMessage& message) -> std::optional<TermMessage> {
        std::unique_lock lock(m);
        most = std::max(most, ++running);
        cv.wait(lock, [&] { return release; });
        --running;
        return Term::controlMessage(message.op);
    };
    startGateway();
    {
        DeviceLink link(phone, DeviceLink::tcp(port()));
        ASSERT_TRUE(link.waitReady());
        for (int i = 0; i < 10; ++i) link.send(request("vantor.n" + std::to_string(i)));
        ASSERT_TRUE(waitFor(
            [&] {
                std::lock_guard lock(m);
                return running == 4;
            },
            10));
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        std::set<std::string> answered;
        for (int i = 0; i < 10; ++i) {
            std::optional<TermMessage> answer = link.next();
            ASSERT_TRUE(answer);
            answered.insert(answer->op);
        }
        EXPECT_EQ(answered.size(), 10u);
        std::lock_guard lock(m);
        EXPECT_EQ(most, 4);
    }
    {
        std::lock_guard lock(m);
        release = false;
    }
    DeviceLink flood(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(flood.waitReady());
    for (int i = 0; i < 4 + 64 + 1; ++i) flood.send(request("vantor.flood"));
    EXPECT_TRUE(flood.waitClosed(10s));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

// ---- Through the relay ----

class RemoteGatewayRelayTest : public RemoteGatewayTest {
protected:
    std::unique_ptr<MessagePipe> viaRelay() {
        return std::make_unique<WebSocketPipe>(VantorRelayURL::connect(RemoteIdentity::macID()));
    }
};

TEST_F(RemoteGatewayRelayTest, ARelayedDeviceIsServedButRunnerRequestsStayAtHome) {
    FakeRelayProcess& r = relay();
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    DeviceLink link(phone, viaRelay());
    ASSERT_TRUE(link.waitReady());
    link.send(request("runner.offer"));
    std::optional<TermMessage> refused = link.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, errorText("runner: home network only"));
    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
}

TEST_F(RemoteGatewayRelayTest, TheRelayIsTriedAgainAfterTwoFourEightSecondsAndRemoteOffClosesItNormally) {
    FakeRelayProcess& r = relay();
    ASSERT_TRUE(r.command("refuse on"));
    startGateway(true);
    auto nextAttemptIn = [&](int seconds) {
        EXPECT_TRUE(r.event("refused")) << seconds;
        EXPECT_TRUE(waitFor(
            [&] {
                std::optional<Date> at = gateway->nextRelayAttempt();
                return at && *at == now.load() + std::chrono::seconds(seconds);
            },
            20))
            << seconds;
    };
    nextAttemptIn(2);
    now = now.load() + 2s;
    step();
    nextAttemptIn(4);
    now = now.load() + 4s;
    step();
    nextAttemptIn(8);
    ASSERT_TRUE(r.command("refuse off"));
    now = now.load() + 8s;
    step();
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));

    RemoteIdentity::setEnabled(false);
    step();
    std::optional<nlohmann::json> closed = r.event("closed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value("code", 0), 1000);
}

TEST_F(RemoteGatewayRelayTest, ANewPrimaryInterfaceReconnectsAtTheNextStep) {
    FakeRelayProcess& r = relay();
    primary = "eth0";
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    step();
    {
        std::lock_guard lock(primaryMutex);
        primary = "wlan0";
    }
    step();
    std::optional<nlohmann::json> closed = r.event("closed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value("code", 0), 1000);
    EXPECT_TRUE(r.event("listen"));
}

}  // namespace
}  // namespace remoteGatewayTest
