/*
 * Runs a Term::RemoteGateway between a fake session host and test devices that reach it over
 * loopback TCP or through a relay process, and checks what the device, the host, the relay and the
 * logs see. The fixture copies its fields into the gateway's options in startGateway(), so a test
 * sets them first, starts the gateway, then connects. Two kinds of time run side by side: the
 * gateway reads `now` and hands its timers to `later`, which stand still until a test moves them,
 * while the silent, handshake and pong deadlines pass in real time. step() and runLater() end with
 * gateway->state(), which waits for the gateway's queue, so the checks after them see finished
 * work. The relay tests read the relay's printed events in order, and the watch tests add a
 * Watchdog whose seams the test controls.
 */
#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushStoreFixture.hpp"
#include "TermCore/Gateway/GatewayPeers.hpp"
#include "TermCore/Gateway/LinkAdmission.hpp"
#include "TermCore/Gateway/RecentEphemerals.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "Platform/FakeLogin1.hpp"
#include "Platform/SystemSleep.hpp"
#include "TermCore/Runners/HostedRunner.hpp"

#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/ScreenTunnel.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"
#include "VantorCore/Companion/ScreenBeacon.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TestFolder.hpp"
#include "ChildProcess.hpp"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

namespace remoteGatewayTest {
namespace {

using namespace std::chrono_literals;
using namespace Remote;
using gatewayPeers::DeviceLink;
using gatewayPeers::SilentPeer;
using Term::TermMessage;

// A request with an op and no data. Ops that need data answer it with an error, which some tests
// want.
TermMessage request(std::string_view op) { return RemotePayload::bare(op); }
// Built the same way as the gateway's own error answers, so that a test can compare the whole
// message and not only its text.
TermMessage errorText(std::string text) {
    TermMessage m = Term::controlMessage("error");
    m.error = std::move(text);
    return m;
}

// The gateway's surroundings. Its callbacks capture `this` and touch the timer list, the primary
// interface and the service functions from the gateway's own threads, so the gateway has to be
// gone before these fields are.
class RemoteGatewayTest : public PushStoreTest {
protected:
    void SetUp() override {
        PushStoreTest::SetUp();
        // Asking for the key here makes sure this machine has an identity before a device is
        // paired or a handshake begins.
        RemoteIdentity::identityKey();
        // pair() is given the full list of paired devices, not one to add: a later pair({&phone})
        // unpairs whoever else was there.
        pair({&phone});
        host = std::make_unique<fakeHost::FakeHost>(
            socket(), [this](Term::TermConnection& client, const Term::TermFrame& frame) {
                // Only control messages are looked at. A "hello" and other ops go without an
                // answer, but host->received() still records them.
                if (frame.kind != Term::TermFrame::Kind::control) return;
                // An empty list is the cheapest answer the host gives. Tests send "list" to prove
                // that a link is served, and the same request is the first frame that turns a
                // pending handshake into a link.
                if (frame.message.op == "list") {
                    TermMessage sessions = Term::controlMessage("sessions");
                    sessions.sessions = std::vector<Term::TermSessionInfo>{};
                    client.send(Term::TermFrame::control(sessions));
                }
                // With createAnswer unset, or returning nothing, a "create" stays unanswered. That
                // is how a test plays a host that hangs.
                if (frame.message.op == "create" && createAnswer) {
                    if (std::optional<TermMessage> answer = createAnswer(frame.message))
                        client.send(Term::TermFrame::control(*answer));
                }
            });
    }
    void TearDown() override {
        // The gateway stops while the host is still up, and both go before the base class takes
        // down the store they work on.
        if (gateway) gateway->stop();
        gateway.reset();
        host.reset();
        PushStoreTest::TearDown();
    }

    std::string socket() const { return (hostFolder.path() / "term.sock").string(); }

    // A gateway on 127.0.0.1 whose steps run only when the test asks (refresh()), announced in memory.
    void startGateway(bool useRelay = false, std::chrono::milliseconds readyDeadline = 15s) {
        // The options are filled from the fixture's fields at this moment. A change to
        // silentDeadline, screenPort, watchdog or transport after startGateway() has no effect on
        // the gateway.
        Term::RemoteGateway::Options options;
        options.discovery = Discovery::inMemory();
        options.listenHost = "127.0.0.1";
        // No timer fires by itself here. The work is kept with its delay until runLater(), so a
        // wait of 10 s or 90 s costs a test nothing and cannot run out early on a slow machine.
        options.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            std::lock_guard lock(laterMutex);
            later.push_back(std::move(work));
            delays.push_back(delay);
        };
        // The relay's next attempt is reckoned from this clock. It stands still between steps, so
        // a test can compare the time of an attempt exactly.
        options.now = [this] { return now.load(); };
        options.readyDeadline = readyDeadline;
        options.silentDeadline = silentDeadline;
        options.silentPeers = silentPeers;
        // This wait is one of the timers handed to `after`: it passes when a test calls
        // runLater(), not after ten real seconds.
        options.hostAnswerWait = 10s;
        options.pongDeadline = pongDeadline;
        options.screenPort = screenPort;
        options.watchdog = watchdog;
        options.transport = transport;
        gateway = Term::RemoteGateway::make(socket(), options);
        // What follows is set between make() and start(), before the gateway begins to listen and
        // serve.
        gateway->useRelay = useRelay;
        gateway->services = [this](const TermMessage& m) { return services(m); };
        // Left alone when the test set none, since a set servicesFrom is asked in place of
        // `services`.
        if (servicesFrom) gateway->servicesFrom = servicesFrom;
        gateway->runnerHost = runnerHost;
        gateway->multiplexer = multiplexer;
        gateway->screenBeacon = beacon;
        gateway->quilloTerminals = [this](double) { return terminals; };
        // Called on the gateway's queue. A test that holds primaryMutex therefore holds up the
        // whole queue at the next step.
        gateway->primaryInterface = [this] {
            std::lock_guard lock(primaryMutex);
            return primary;
        };
        gateway->start();
        // The port is picked when the gateway listens, so it is unknown until then. A failed
        // ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return gateway->state().port.has_value(); }, 20));
    }
    // Asks state() and so waits for the gateway's queue; 0 while the gateway does not listen.
    std::uint16_t port() { return gateway->state().port.value_or(0); }
    // Runs a step and waits until the gateway has done it.
    void step() {
        // refresh() only asks for the step. state() is answered after it on the same queue, so its
        // return tells that the step is done.
        gateway->refresh();
        gateway->state();
    }

    Phone phone;
    TestFolder hostFolder;
    std::unique_ptr<fakeHost::FakeHost> host;
    std::shared_ptr<Term::RemoteGateway> gateway;
    // No answer means the op is not one the services know; the gateway then sends "unknown op"
    // with its name.
    std::function<std::optional<TermMessage>(const TermMessage&)> services = [](const TermMessage&) {
        return std::optional<TermMessage>{};
    };
    // Told who asked, in place of `services`; unset unless a test sets it.
    std::function<std::optional<TermMessage>(const TermMessage&, const Term::RemoteGateway::Asker&)> servicesFrom;
    // How the host answers a "create"; set before the gateway starts.
    std::function<std::optional<TermMessage>(const TermMessage&)> createAnswer;
    // Atomic because the gateway's threads read it while a test moves it. Moving it starts
    // nothing: a step has to follow.
    std::atomic<Date> now{Clock::fromSecondsSince1970(1'800'000'000)};
    // Without its functions set, the gateway treats the multiplexer's client as not installed.
    Term::RemoteGateway::Multiplexer multiplexer;
    Term::RemoteGateway::ScreenBeacon beacon;
    std::vector<QuilloTerminal> terminals;
    std::uint16_t screenPort = 5900;
    std::chrono::milliseconds pongDeadline = 30s;
    std::chrono::milliseconds silentDeadline = 3s;
    std::size_t silentPeers = 0;  // as the descriptor limit allows
    std::shared_ptr<Watchdog> watchdog;  // the gateway's own when unset
    PushNotifier::Transport transport;   // HTTP when unset
    std::shared_ptr<RunnerHost> runnerHost;  // none unless a test sets one
    // Runs the timers that fell due (every one the gateway set so far).
    void runLater() {
        // The work is taken out under the lock and run without it. A timer may set another one
        // through options.after, which takes laterMutex again and would deadlock. Timers set
        // meanwhile wait for the next runLater().
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(laterMutex);
            due.swap(later);
            // Cleared together with the work, so that waiting() counts only timers that have not
            // run yet.
            delays.clear();
        }
        for (auto& work : due) work();
        // What a timer does may go on to the gateway's queue; this waits until that is done too.
        gateway->state();
    }
    std::mutex primaryMutex;
    std::optional<std::string> primary;
    // How many of the timers set so far wait `delay`.
    std::size_t waiting(std::chrono::milliseconds delay) {
        // Timers are told apart by their delay alone. The count starts again from nothing after
        // each runLater().
        std::lock_guard lock(laterMutex);
        return static_cast<std::size_t>(std::count(delays.begin(), delays.end(), delay));
    }
    std::mutex laterMutex;
    std::vector<std::function<void()>> later;
    std::vector<std::chrono::milliseconds> delays;  // each timer's wait, in the order set
};

TEST_F(RemoteGatewayTest, APairedDeviceDrivesTheHostAndItsRequestsGoWhereTheyBelong) {
    // Knows one op only. The others in the table below show what the gateway answers by itself
    // when the services return nothing.
    services = [](const TermMessage& m) -> std::optional<TermMessage> {
        if (m.op == "vantor.status") return Term::controlMessage("vantor.status");
        return std::nullopt;
    };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    // The link's own connection to the host says who it is.
    ASSERT_TRUE(waitFor([&] { return !host->received().empty(); }, 20));
    EXPECT_EQ(host->received()[0].op, "hello");
    EXPECT_EQ(host->received()[0].client, "remote");

    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
    // Its first frame made it one of the links.
    ASSERT_TRUE(waitFor([&] { return gateway->state().links == 1 && gateway->state().pending == 0; }, 20));

    struct Case {
        TermMessage request;
        TermMessage answer;
    };
    // The bare "vantor.quillo.open" has no data and gets the error for an unreadable request
    // although no multiplexer is set, so the request is read before the client is looked for. The
    // last two can be read, and fail for want of the client.
    const Case cases[] = {
        {request("vantor.status"), Term::controlMessage("vantor.status")},
        {request("vantor.foo"), errorText("unknown op vantor.foo")},
        {request("runner.offer"), errorText("unknown op runner.offer")},  // a gateway without a runner host
        {request("vantor.quillo.open"), errorText("quillo: the request could not be read")},
        // Without a multiplexer client:
        {RemotePayload::message(RemoteOp::quilloOpen, QuilloOpen{"w1:0", false, 80, 24}),
         errorText("quillo: qc is not installed on this Mac")},
        {RemotePayload::message(RemoteOp::quilloNew, QuilloNew{std::nullopt, 80, 24}),
         errorText("quillo: qc is not installed on this Mac")},
    };
    // Each answer is awaited before the next request goes out, because answers of one link may run
    // at once and their order would not be certain.
    for (const Case& c : cases) {
        link.send(c.request);
        std::optional<TermMessage> answer = link.next();
        ASSERT_TRUE(answer) << c.request.op;
        EXPECT_EQ(*answer, c.answer) << c.request.op;
    }
    // None of those reached the host.
    for (const TermMessage& m : host->received()) EXPECT_TRUE(m.op == "hello" || m.op == "list") << m.op;
}

TEST_F(RemoteGatewayTest, ADirectLinksRunnerRequestsAndJobBytesGoToTheRunnerHost) {
    TestFolder runnerFolder;
    std::atomic<int> asked{0};
    RunnerHost::Seams seams = testSeams();
    // The runner host is handed the key of the device that asks. It lets in only the phone's, so a
    // free offer shows that the gateway passed on the key proved by the link's handshake.
    seams.permitted = [&](const std::string& key) {
        ++asked;
        return key == phone.identity.publicKey();
    };
    // The runner host is made before startGateway(), which hands it to the gateway.
    runnerHost = RunnerHost::make(runnerFolder.path() / "runner", seams);
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());

    link.send(request("runner.offer"));
    std::optional<TermMessage> offer = link.next();
    // The data is decoded next, so an answer without any ends the test here, with the op that came
    // instead.
    ASSERT_TRUE(offer && offer->data) << (offer ? offer->op : "no answer");
    EXPECT_EQ(offer->op, "runner.offer");
    const auto reply = Term::wireDecoder.decode<RunnerOfferReply>(*offer->data);
    EXPECT_TRUE(reply.free) << reply.reason;
    EXPECT_EQ(reply.name, "B");
    EXPECT_GE(asked.load(), 1);  // asked about the device the link belongs to

    // Bytes under a job stream go to the runner host (which has no such job) and never
    // reach the session host; the link stays served.
    link.channel->send(Term::TermFrame::input("job:nothing:in", "bytes"));
    // Sent after the job's bytes on the same link. Its answer shows that unknown job bytes did not
    // end the link.
    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
    for (const TermMessage& m : host->received()) EXPECT_TRUE(m.op == "hello" || m.op == "list") << m.op;
}

TEST_F(RemoteGatewayTest, TheSessionHostsServicesAnswerStatusAndChartsFromTheStoredSnapshot) {
    // Only a few fields are set, each with a value that the answers below must carry: 12 cores,
    // half the processor in use, a critical level and one latency sample.
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    snapshot.metrics.cpu.logicalCores = 12;
    snapshot.metrics.cpu.usage = 0.5;
    snapshot.assessment.level = LoadLevel::critical;
    // Monitoring data is optional in a snapshot. Setting it is what makes status.monitor true
    // further down.
    snapshot.extras = MonitorExtras{};
    snapshot.extras->latency = Latency{};
    snapshot.extras->latency->samples = {21.0};
    // Stored before the gateway starts. The services read the store when asked and take nothing
    // from this object.
    VantorStore::saveStatus(snapshot);
    services = RemoteServices::answer;
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());

    link.send(request("vantor.status"));
    std::optional<TermMessage> answer = link.next();
    ASSERT_TRUE(answer && answer->data) << (answer ? answer->op : "no answer");
    EXPECT_EQ(answer->op, "vantor.status");
    const RemoteStatus status = Term::wireDecoder.decode<RemoteStatus>(*answer->data);
    // The level crosses the wire as a word and not as the enum's number.
    EXPECT_EQ(status.level, "critical");
    EXPECT_EQ(status.cores, 12);
    EXPECT_EQ(status.cpu, 0.5);
    EXPECT_EQ(status.macName, RemoteIdentity::deviceName());
    EXPECT_TRUE(status.monitor);

    link.send(request("vantor.metrics"));
    answer = link.next();
    ASSERT_TRUE(answer && answer->data);
    EXPECT_EQ(Term::wireDecoder.decode<RemoteMetrics>(*answer->data).latency, std::vector<double>{21.0});

    // The running apps of this machine, from two samples of its own.
    link.send(request("vantor.running"));
    answer = link.next();
    ASSERT_TRUE(answer && answer->data);
    EXPECT_EQ(answer->op, "vantor.running");
    // What runs differs from machine to machine, so only the shape is checked: the data must
    // decode as a list of apps.
    EXPECT_NO_THROW(Term::wireDecoder.decode<std::vector<RemoteRunningApp>>(*answer->data)) << *answer->data;

    link.send(request("vantor.history"));
    answer = link.next();
    ASSERT_TRUE(answer);
    // The real services do not know this op either, and the gateway words the error as it does for
    // any other unknown one.
    EXPECT_EQ(*answer, errorText("unknown op vantor.history"));
}

TEST_F(RemoteGatewayTest, ARevokedDevicesNextRequestIsNotAnsweredAndItsLinkClosesWithoutAStep) {
    // The services told who asks never hear of the revoked device's request.
    std::atomic<int> asked{0};
    // It would answer any op, so the missing answers below are due to the revocation and not to an
    // op the services lack.
    servicesFrom = [&](const TermMessage& m, const Term::RemoteGateway::Asker&) {
        ++asked;
        return std::optional<TermMessage>(Term::controlMessage(m.op));
    };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    // Revoked after the handshake and with no step() behind it. The link was admitted rightly, so
    // the gateway has to look the device up again when a request comes.
    RemoteIdentity::revoke(phone.id());
    link.send(request("list"));
    // Two kinds of request: "list" would go to the host and this one to the services. Neither may
    // arrive.
    link.send(request("vantor.quit"));
    EXPECT_TRUE(link.waitClosed(10s));
    EXPECT_TRUE(link.messages.empty());
    EXPECT_EQ(asked.load(), 0);
    // Only the "hello" the link's own host connection sent when it opened.
    for (const TermMessage& m : host->received()) EXPECT_EQ(m.op, "hello");
}

TEST_F(RemoteGatewayTest, AStepClosesTheLinksOfUnpairedDevicesAndRemoteAccessOffClosesEverything) {
    startGateway();
    Phone other;
    // The second device is added while the gateway runs. No restart or step is needed before its
    // handshake is accepted.
    pair({&phone, &other});
    DeviceLink kept(phone, DeviceLink::tcp(port()));
    DeviceLink unpaired(other, DeviceLink::tcp(port()));
    ASSERT_TRUE(kept.waitReady());
    ASSERT_TRUE(unpaired.waitReady());
    // Leaves out the second device, which unpairs it. Its open link ends at the next step.
    pair({&phone});
    step();
    EXPECT_TRUE(unpaired.waitClosed(10s));
    // A wait of 0 s only looks: the other device's link must not have been closed in the same
    // step.
    EXPECT_FALSE(kept.waitClosed(0s));

    RemoteIdentity::setEnabled(false);
    step();
    EXPECT_TRUE(kept.waitClosed(10s));
    // Equal to a fresh State: no port, no links and nothing pending, silent or relayed is left.
    EXPECT_TRUE(waitFor([&] { return gateway->state() == Term::RemoteGateway::State{}; }, 10));
    EXPECT_FALSE(gateway->isServing());
}

TEST_F(RemoteGatewayTest, AWrongPairingCodeGetsNoHandshakeAnswerAndTheRightOneAdmitsOnce) {
    startGateway();
    // No paired device remains, so only the pairing code can let someone in.
    RemoteIdentity::saveDevices({});
    const std::string code = RemoteIdentity::newPairing().code;
    Phone stranger;
    {
        // A wrong code leads to a closed connection and no error message; `ready` staying false
        // shows that the handshake was never answered.
        DeviceLink wrong(stranger, DeviceLink::tcp(port()), std::string("WRONG1"));
        EXPECT_TRUE(wrong.waitClosed());
        EXPECT_FALSE(wrong.ready);
    }
    {
        DeviceLink right(stranger, DeviceLink::tcp(port()), code);
        EXPECT_TRUE(right.waitReady());
    }
    // The code was used up by the second attempt. A third device with the same, correct code is
    // turned away like a wrong one.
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
    // The counts are links, peers pending on the route and peers pending from the address, without
    // the newcomer. {63, 15, 3} is the last state that lets one more in; reaching 64, 16 or 4 in
    // any one of the three refuses it.
    const Case cases[] = {
        {{0, 0, 0}, true},     {{63, 15, 3}, true},  {{64, 0, 0}, false},
        {{20, 16, 0}, false},  {{20, 15, 4}, false}, {{20, 15, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admits(c.open), c.admitted)
            << c.open.links << " " << c.open.pendingOnRoute << " " << c.open.pendingFromAddress;
}

TEST(LinkAdmission, SilentPeersWaitInAPoolOfTheirOwnWhoseOldestGivesWayAndKeysHoldEightLinks) {
    using Term::LinkAdmission::Arrival;
    struct Case {
        std::size_t links, silent, room;
        Arrival arrival;
    };
    // Links are looked at first: with 64 of them a peer is refused although the pool is empty.
    // Otherwise a full pool, 512 of 512 or beyond, still takes the newcomer and gives up its
    // oldest silent peer for it.
    const Case cases[] = {
        {0, 0, 512, Arrival::waits},
        {63, 511, 512, Arrival::waits},
        {20, 512, 512, Arrival::waitsForOldestSilent},
        {20, 600, 512, Arrival::waitsForOldestSilent},
        {64, 0, 512, Arrival::refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Term::LinkAdmission::arrival(c.links, c.silent, c.room), c.arrival) << c.links << " " << c.silent;
    // A quarter of what the process may open, between 16 and 512.
    const std::pair<std::size_t, std::size_t> rooms[] = {{20'000, 512}, {1'048'576, 512}, {1024, 256}, {40, 16}};
    for (auto [limit, room] : rooms) EXPECT_EQ(Term::LinkAdmission::silentRoom(limit), room) << limit;
    // The count is that of links the key already holds: with 7 an eighth fits, with 8 the key is
    // full.
    EXPECT_FALSE(Term::LinkAdmission::keyFull(7));
    EXPECT_TRUE(Term::LinkAdmission::keyFull(8));
}

TEST(RecentEphemerals, AKeySeenWithinTheWindowIsACopyAndOnlySoManyAreRemembered) {
    using Clock = Term::RecentEphemerals::Clock;
    const Clock::time_point t0{};
    // A window of ten minutes and room for three keys. Times are passed in, so nothing here waits.
    Term::RecentEphemerals seen(10min, 3);
    EXPECT_FALSE(seen.seenBefore("a", t0));
    // Asking again does not renew a key: "a" is seen at 9 min and yet forgotten at 10 min, counted
    // from its first sighting. At exactly the window's length it counts as past.
    EXPECT_TRUE(seen.seenBefore("a", t0 + 9min));
    EXPECT_FALSE(seen.seenBefore("b", t0 + 1min));
    // Past the window it is forgotten, and taken as new.
    EXPECT_FALSE(seen.seenBefore("a", t0 + 10min));
    // Past the capacity the oldest goes first.
    EXPECT_FALSE(seen.seenBefore("c", t0 + 10min));
    // The memory holds "b" from 1 min and "a" and "c" from 10 min. "d" would be a fourth, so "b"
    // goes.
    EXPECT_FALSE(seen.seenBefore("d", t0 + 10min));
    EXPECT_EQ(seen.size(), 3u);
    // "b" was first seen only 9 min ago, within the window. It counts as new because the capacity
    // pushed it out, and it now takes the place of the next oldest, while "d" is still known.
    EXPECT_FALSE(seen.seenBefore("b", t0 + 10min));
    EXPECT_TRUE(seen.seenBefore("d", t0 + 10min));
}

// Waits until `count` of `peers` are closed, or `limit` passes; the peers closed by then.
template <class Peer>
std::vector<bool> closedTogether(const std::vector<std::unique_ptr<Peer>>& peers, std::size_t count,
                                 std::chrono::milliseconds limit) {
    // Watches all peers with one poll, so a peer that stays open does not delay noticing the
    // others. More than `count` may be marked, since whatever closed in the same round counts too.
    // Each call starts from nothing; a connection that ended earlier reads as ended again.
    std::vector<bool> closed(peers.size(), false);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (static_cast<std::size_t>(std::count(closed.begin(), closed.end(), true)) < count) {
        // Worked out anew each round, so that the limit holds for the whole call and not for each
        // poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::vector<pollfd> open;
        // open[k] belongs to peers[which[k]]. The two positions differ as soon as a closed peer
        // has been left out of the poll.
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (closed[i]) continue;
            open.push_back({peers[i]->fd, POLLIN, 0});
            which.push_back(i);
        }
        // Nothing happened in the time left, or poll failed: the answer is what is known by now.
        if (::poll(open.data(), open.size(), static_cast<int>(left.count())) <= 0) break;
        for (std::size_t k = 0; k < open.size(); ++k) {
            char byte;
            // Readable alone does not mean closed. recv gives 0 when the other side closed and -1
            // after a reset; a peer that was sent a byte stays open and loses that byte.
            if (open[k].revents != 0 && ::recv(open[k].fd, &byte, 1, MSG_DONTWAIT) <= 0) closed[which[k]] = true;
        }
    }
    return closed;
}

TEST_F(RemoteGatewayTest, SilentPeersWaitApartAndGoAtTheirShortDeadlineOrAtOnceWhenTheirPeerCloses) {
    // A minute is longer than the waits below, so a peer that goes within them went because it
    // hung up.
    silentDeadline = 60s;
    startGateway();
    // Twelve from one address all wait: saying nothing costs no handshake its place.
    std::vector<std::unique_ptr<SilentPeer>> silent;
    // Three times the four handshakes one address may have pending. Silent peers are counted
    // apart, so the limit does not touch them and the phone still gets in.
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<SilentPeer>("127.0.0.3", port()));
        ASSERT_GE(silent.back()->fd, 0);
    }
    EXPECT_TRUE(waitFor([&] { return gateway->state().silent == 12; }, 10));
    DeviceLink link(phone, DeviceLink::tcp(port()));
    EXPECT_TRUE(link.waitReady());
    link.send(request("list"));
    EXPECT_TRUE(link.next());
    // A peer that hangs up is let go then, not at its deadline a minute away.
    silent.clear();
    EXPECT_TRUE(waitFor([&] { return gateway->state().silent == 0 && gateway->state().pending == 0; }, 20));
    EXPECT_EQ(gateway->state().links, 1);
}

TEST_F(RemoteGatewayTest, APeerThatSendsNothingIsClosedAtItsShortDeadline) {
    startGateway();  // 3 s to send a first message, 15 s to finish
    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        silent.push_back(std::make_unique<SilentPeer>(source, port()));
        ASSERT_GE(silent.back()->fd, 0);
    }
    const auto began = std::chrono::steady_clock::now();
    // 40 s is only the patience of a slow machine. The check that counts is the one below: under
    // 12 s, where the handshake's own deadline would take 15.
    const std::vector<bool> closed = closedTogether(silent, silent.size(), 40s);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 3);
    // Well before the handshake's own deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 12s);
}

// A flood of connections that say nothing, from twenty addresses, three times what the
// route lets wait.
std::vector<std::unique_ptr<SilentPeer>> silentFlood(std::uint16_t port, std::size_t count) {
    std::vector<std::unique_ptr<SilentPeer>> flood;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string source = "127.0.1." + std::to_string(1 + i % 20);
        flood.push_back(std::make_unique<SilentPeer>(source.c_str(), port));
    }
    return flood;
}

TEST_F(RemoteGatewayTest, ASilentFloodNeverTakesThePlaceOfAHandshakeThatSpokeAndANewDeviceStillGetsIn) {
    silentPeers = 32;
    // Both deadlines are a minute, so the closings awaited below come from the pool giving way and
    // not from time running out.
    silentDeadline = 60s;
    startGateway(false, 60s);
    // The phone's handshake is answered; its first request is still to come.
    DeviceLink waiting(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(waiting.waitReady());
    ASSERT_TRUE(waitFor([&] { return gateway->state().pending == 1; }, 10));

    std::vector<std::unique_ptr<SilentPeer>> flood = silentFlood(port(), 96);
    // The oldest silent ones made room for the newer: 64 are closed at once.
    const std::vector<bool> gone = closedTogether(flood, 64, 30s);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), true), 64);
    EXPECT_TRUE(waitFor([&] { return gateway->state().silent == 32; }, 10));

    waiting.send(request("list"));
    std::optional<TermMessage> sessions = waiting.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
    // A device that comes while the pool is full takes a silent one's place and is served.
    Phone other;
    pair({&phone, &other});
    // It arrives silent like the others, displaces the oldest of them, and leaves the pool once it
    // has spoken.
    DeviceLink late(other, DeviceLink::tcp(port()));
    ASSERT_TRUE(late.waitReady());
    late.send(request("list"));
    EXPECT_TRUE(late.next());
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 2; }, 10));
}

TEST_F(RemoteGatewayTest, ASilentFloodWhileTheQueueIsHeldUpKeepsThePoolsRoomAndDeadlineAndThePhoneIsServedOnceItIsFree) {
    silentPeers = 32;
    // Short this time: the deadline itself has to work while the queue is stuck.
    silentDeadline = 2s;
    startGateway();
    // Read before the queue is held. port() asks state(), which would then wait for the queue this
    // test blocks.
    const std::uint16_t listening = port();
    // A step that waits for the primary link holds the gateway's queue, as a busy machine
    // keeps it from its work.
    std::unique_lock held(primaryMutex);
    gateway->refresh();
    std::vector<std::unique_ptr<SilentPeer>> flood = silentFlood(listening, 300);
    // Meanwhile the oldest give way to newer ones at once, and the rest go at their deadline.
    const std::vector<bool> gone = closedTogether(flood, 268, 30s);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), true), 268);
    const std::vector<bool> all = closedTogether(flood, flood.size(), 30s);
    EXPECT_EQ(std::count(all.begin(), all.end(), true), 300);
    // A phone that comes while the queue is still held is served once it is free.
    DeviceLink link(phone, DeviceLink::tcp(listening));
    held.unlock();
    ASSERT_TRUE(link.waitReady());
    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
    EXPECT_EQ(gateway->state().silent, 0);
}

// The first message of a handshake `phone` made with this machine's gateway, as anyone on
// the way saw it: it is sent again as it is.
std::string recordedFirstMessage(const Phone& phone) {
    // A genuine message under the phone's key and to this gateway's key. The handshake's private
    // state goes with this object at return, so whoever sends the bytes can neither read the
    // answer nor send the proof that follows it.
    NoiseIK genuine(NoiseIK::Role::initiator, phone.identity, RemoteIdentity::identityKey().publicKey(),
                    LinkFlavor::main.prologue);
    return genuine.writeMessage1(RemoteHello::make("phone").encoded().value_or("{}"));
}

TEST_F(RemoteGatewayTest, ACopiedFirstMessageIsClosedAtOnceUnansweredAndMovesNoLastSeen) {
    startGateway();  // 15 s to prove a link
    const std::string recorded = recordedFirstMessage(phone);
    const std::filesystem::path devices = RemoteIdentity::folder() / "devices.json";
    // The file is compared as a whole, so that a change to any field of a device would show.
    const std::optional<std::string> before = Files::read(devices);
    ASSERT_TRUE(before);
    // The first time the gateway sees it, it cannot tell it from the device's own: answered,
    // it waits for a proof that never comes.
    gatewayPeers::ReplayPeer first("127.0.0.2", port(), recorded);
    ASSERT_GE(first.fd, 0);
    EXPECT_TRUE(first.answered(10s));
    // Every copy after it, from wherever: closed at once without an answer, in nobody's place.
    std::vector<std::unique_ptr<gatewayPeers::ReplayPeer>> replays;
    // Four addresses with six copies each make 24, the first sender's address among them. Were the
    // copies let in as handshakes, they would fill the four places of an address and the sixteen
    // of the route.
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int i = 0; i < 6; ++i) {
            replays.push_back(std::make_unique<gatewayPeers::ReplayPeer>(source, port(), recorded));
            ASSERT_GE(replays.back()->fd, 0);
        }
    std::size_t answered = 0;
    // answered() gives a bool, so this counts the copies that got an answer.
    for (const auto& replay : replays) answered += replay->answered(10s);
    EXPECT_EQ(answered, 0u);
    const std::vector<bool> closed = closedTogether(replays, replays.size(), 10s);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 24);
    // Only the first peer is pending: it was answered and still owes its proof.
    EXPECT_EQ(gateway->state().pending, 1);
    // Nothing of the device was written: a first message is no sign of it.
    EXPECT_EQ(Files::read(devices), before);
    ASSERT_EQ(RemoteIdentity::devices().size(), 1u);
    EXPECT_EQ(RemoteIdentity::devices()[0].lastSeen, std::nullopt);

    // The device itself is served, and seen once its link proved itself.
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    // A finished handshake changes nothing yet. Only the device's first request, next, proves the
    // link and sets lastSeen.
    EXPECT_EQ(Files::read(devices), before);
    link.send(request("list"));
    ASSERT_TRUE(link.next());
    ASSERT_EQ(RemoteIdentity::devices().size(), 1u);
    EXPECT_TRUE(RemoteIdentity::devices()[0].lastSeen.has_value());
    // It holds a place until the 15 s handshake deadline; 40 s leaves room for a slow machine.
    EXPECT_TRUE(first.closedBy(40s));
    EXPECT_TRUE(waitFor([&] { return gateway->state().pending == 0 && gateway->state().links == 1; }, 10));
}

TEST_F(RemoteGatewayTest, OneDeviceKeyHoldsEightLinksItsNinthClosesItsOldestAndAnotherDeviceStillGetsIn) {
    startGateway();
    std::vector<std::unique_ptr<DeviceLink>> links;
    for (int i = 0; i < 11; ++i) {
        links.push_back(std::make_unique<DeviceLink>(phone, DeviceLink::tcp(port())));
        ASSERT_TRUE(links.back()->waitReady());
        // Each link is served before the next one comes, so it counts as a link of the key and no
        // longer as pending. Link 9 then closes link 1, link 10 closes link 2 and link 11 closes
        // link 3.
        links.back()->send(request("list"));
        ASSERT_TRUE(links.back()->next()) << i;
    }
    // The three oldest went, in the order they came; the newest eight stay and are answered.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(links[i]->waitClosed()) << i;
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 8; }, 10));
    for (int i = 3; i < 11; ++i) {
        links[i]->send(request("list"));
        EXPECT_TRUE(links[i]->next()) << i;
        EXPECT_FALSE(links[i]->closed) << i;
    }
    Phone other;
    pair({&phone, &other});
    DeviceLink second(other, DeviceLink::tcp(port()));
    ASSERT_TRUE(second.waitReady());
    second.send(request("list"));
    EXPECT_TRUE(second.next());
    // Eight of the phone and one of the other device: the limit is per key, not for the gateway.
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 9; }, 10));
}

TEST_F(RemoteGatewayTest, ADeviceThatSaysNothingAfterItsHandshakeIsClosedAtTheDeadlineAndOneThatSpokeStays) {
    // Eight seconds to prove a link, so that the test does not wait out the usual fifteen.
    startGateway(false, 8s);
    DeviceLink spoke(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(spoke.waitReady());
    spoke.send(request("list"));
    ASSERT_TRUE(spoke.next());
    Phone other;
    pair({&phone, &other});
    DeviceLink quiet(other, DeviceLink::tcp(port()));
    ASSERT_TRUE(quiet.waitReady());
    // The one pending is the quiet device. The other left that state with its first request.
    EXPECT_EQ(gateway->state().pending, 1);
    // The quiet one's deadline came after the other's.
    EXPECT_TRUE(quiet.waitClosed(40s));
    // The first link's own 8 s are over by now. An answer shows that its deadline no longer
    // applied once it had spoken.
    spoke.send(request("list"));
    EXPECT_TRUE(spoke.next());
    EXPECT_FALSE(spoke.closed);
    EXPECT_TRUE(waitFor([&] { return gateway->state().pending == 0 && gateway->state().links == 1; }, 10));
}

TEST(LinkAdmission, AFullRouteTakesAHandshakeInPlaceOfTheOldestFromWhereMostComeOrRefusesIt) {
    using Term::LinkAdmission::displaced;
    struct Case {
        const char* name;
        std::vector<std::string> pending;  // oldest first
        std::string address;
        std::optional<std::size_t> displaced;
    };
    // "b" holds three places, the most, and its oldest is at index 2. That is the one to go for a
    // newcomer from "d", which holds none, and from "c", which holds one.
    const std::vector<std::string> four{"a", "a", "b", "b", "b", "c"};
    // The result is the index of the pending handshake to close, or none to refuse the newcomer.
    // Where an index is given, the address chosen holds more places than the newcomer's already
    // has. With equal counts, as on the relay where the address is the same empty text, nobody is
    // pushed out.
    const Case cases[] = {
        {"the address holding most gives its oldest", four, "d", 2},
        {"an address holding one more than the newcomer's", four, "c", 2},
        {"never one the newcomer's own address outweighs", {"a", "b"}, "b", std::nullopt},
        {"among equals the one whose oldest came first", {"b", "a", "a", "b"}, "c", 0},
        {"one each: the oldest", {"x", "y", "z"}, "w", 0},
        {"one each and the newcomer holds one too", {"x", "y"}, "y", std::nullopt},
        {"the relay, where every address is the same: none", {"", "", ""}, "", std::nullopt},
        {"nothing pending", {}, "a", std::nullopt},
    };
    // The address is compared with the pending list as it stands, before the newcomer is added to
    // it.
    for (const Case& c : cases) EXPECT_EQ(displaced(c.pending, c.address), c.displaced) << c.name;
}

TEST_F(RemoteGatewayTest, AtMostFourAnswersOfALinkRunAtOnceAndSixtyFourWaitingCloseIt) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int running = 0, most = 0;
    // Each answer blocks in here until the test releases it, and `most` keeps the highest number
    // that were inside at once. cv.wait gives up the mutex, so the others can enter meanwhile.
    services = [&](const TermMessage& message) -> std::optional<TermMessage> {
        std::unique_lock lock(m);
        most = std::max(most, ++running);
        cv.wait(lock, [&] { return release; });
        --running;
        return Term::controlMessage(message.op);
    };
    // However the test ends, the held answers go and the gateway's workers are done with
    // this test's locals before they go.
    struct ReleaseOnExit {
        std::shared_ptr<Term::RemoteGateway>& gateway;
        std::mutex& m;
        std::condition_variable& cv;
        bool& release;
        // The release comes before stop(), because a worker still waiting here could not end. The
        // object is declared after the mutex and the counters and so is destroyed before them,
        // also when an ASSERT leaves the test early.
        ~ReleaseOnExit() {
            {
                std::lock_guard lock(m);
                release = true;
            }
            cv.notify_all();
            if (gateway) gateway->stop();
            gateway.reset();
        }
    } releaseOnExit{gateway, m, cv, release};
    startGateway();
    {
        DeviceLink link(phone, DeviceLink::tcp(port()));
        ASSERT_TRUE(link.waitReady());
        // Ten at once: four run and six wait for a place.
        for (int i = 0; i < 10; ++i) link.send(request("vantor.n" + std::to_string(i)));
        ASSERT_TRUE(waitFor(
            [&] {
                std::lock_guard lock(m);
                return running == 4;
            },
            60));
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        // The answers run side by side, so their order is open. The set only checks that ten
        // different ones came.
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
        // Holds the answers again for the second link; with the first round's release left
        // standing its requests would never pile up.
        release = false;
    }
    DeviceLink flood(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(flood.waitReady());
    // Four run, 64 wait, and the 69th finds no place, which closes the link.
    for (int i = 0; i < 4 + 64 + 1; ++i) flood.send(request("vantor.flood"));
    EXPECT_TRUE(flood.waitClosed(60s));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
}

// ---- Terminal creations ----

// A multiplexer client that starts agent A in terminal "A:0" after the seconds `delays` gives
// for A (none: at once); addresses beginning "bad" are refused.
Term::RemoteGateway::Multiplexer scriptedMultiplexer(std::map<std::string, double> delays) {
    Term::RemoteGateway::Multiplexer m;
    m.clientPath = [] { return std::optional<std::string>("/usr/bin/qc"); };
    // Gives the command the host will run, or nothing for an address it does not know. The gateway
    // turns nothing into "no such quillo terminal".
    m.attachCommand = [](const std::string& address, bool observe, const std::optional<std::string>&) {
        if (address.starts_with("bad")) return std::optional<std::string>();
        return std::optional<std::string>(std::string("qc attach ") + (observe ? "--observe " : "") + address);
    };
    // Sleeps on the thread that calls it, as a slow client would. The delays are copied into the
    // function, so the caller's map may go.
    m.run = [delays](const std::optional<std::string>& agent) {
        const std::string name = agent.value_or("shell");
        if (auto d = delays.find(name); d != delays.end())
            std::this_thread::sleep_for(std::chrono::duration<double>(d->second));
        return Term::RemoteGateway::Multiplexer::Started{name + ":0", std::nullopt};
    };
    return m;
}

// A request for a new terminal with this agent; the size is the one the device shows it in.
TermMessage quilloNew(std::string agent, std::int64_t cols = 80, std::int64_t rows = 24) {
    return RemotePayload::message(RemoteOp::quilloNew, QuilloNew{std::move(agent), cols, rows});
}
// A request for a terminal that exists already, to type in or, with `observe`, only to watch.
TermMessage quilloOpen(std::string address, bool observe, std::int64_t cols = 80, std::int64_t rows = 24) {
    return RemotePayload::message(RemoteOp::quilloOpen, QuilloOpen{std::move(address), observe, cols, rows});
}

// The "create" messages in the order the host got them, without the "hello" and "list" it also
// records.
std::vector<TermMessage> creates(fakeHost::FakeHost& host) {
    std::vector<TermMessage> found;
    for (const TermMessage& m : host.received())
        if (m.op == "create") found.push_back(m);
    return found;
}

TEST_F(RemoteGatewayTest, CreationsReachTheHostInRequestOrderWhateverOrderTheMultiplexerAnswersIn) {
    // The first request takes 2 s and the second 0.1 s, and the plain "create" needs no
    // multiplexer. Forwarded as they became ready, they would reach the host in the reverse order.
    multiplexer = scriptedMultiplexer({{"slow", 2.0}, {"quick", 0.1}});
    int made = 0;
    // Numbers the answers in the order the host is asked, so s1, s2, s3 on the device's side tell
    // that the answers kept that order too.
    createAnswer = [&made](const TermMessage&) {
        TermMessage created = Term::controlMessage("created", "s" + std::to_string(++made));
        return std::optional<TermMessage>(created);
    };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    link.send(quilloNew("slow"));
    link.send(quilloNew("quick", 100, 30));
    TermMessage plain = request("create");
    // An unusual width, so that the comparison below shows the device's own "create" going through
    // unchanged.
    plain.cols = 90;
    link.send(plain);
    ASSERT_TRUE(waitFor([&] { return creates(*host).size() == 3; }, 30));
    const std::vector<TermMessage> sent = creates(*host);
    EXPECT_EQ(sent[0].title, "quillo slow:0");
    EXPECT_EQ(sent[0].command, "qc attach slow:0");
    EXPECT_EQ(sent[1].title, "quillo quick:0");
    EXPECT_EQ(sent[1].cols, 100);
    EXPECT_EQ(sent[2], plain);
    for (int i = 1; i <= 3; ++i) {
        std::optional<TermMessage> created = link.next();
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, Term::controlMessage("created", "s" + std::to_string(i)));
    }
}

TEST_F(RemoteGatewayTest, AnErrorWaitsBehindAnUnansweredCreateAndClosesTheLinkWhenTheHostNeverAnswers) {
    multiplexer = scriptedMultiplexer({});
    startGateway();  // the host answers no "create"
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    link.send(request("create"));
    // The address is refused, so this error is ready at once while the "create" before it is still
    // open. A device matches answers to requests by order, and would take an early error for the
    // answer to its creation.
    link.send(quilloOpen("bad:1", false));
    ASSERT_TRUE(waitFor([&] { return creates(*host).size() == 1; }, 20));
    // The gateway has dealt with what came so far, so the silence checked next is not just a
    // matter of it being busy.
    step();
    EXPECT_FALSE(link.next(1s));  // the error does not overtake the creation
    runLater();                   // the 10 s of the wait pass
    EXPECT_TRUE(link.waitClosed(10s));
    // The link ends without the error being sent: the device was never told something it would
    // pair with the wrong request.
    EXPECT_TRUE(link.messages.empty());
}

TEST_F(RemoteGatewayTest, AFailedCreateCountsAsItsAnswerAndTheLinkStays) {
    multiplexer = scriptedMultiplexer({});
    // The host does answer, though with a failure. That settles the request, so the error waiting
    // behind it may follow.
    createAnswer = [](const TermMessage&) {
        TermMessage failed = Term::controlMessage("error");
        failed.error = "create: no shell";
        return std::optional<TermMessage>(failed);
    };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    link.send(request("create"));
    link.send(quilloOpen("bad:1", false));
    std::optional<TermMessage> first = link.next();
    std::optional<TermMessage> second = link.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->error, "create: no shell");
    EXPECT_EQ(*second, errorText("no such quillo terminal"));
    // The 10 s wait of the "create" runs out only now, with its answer long in. It must find
    // nothing open and leave the link alone.
    runLater();
    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
}

TEST_F(RemoteGatewayTest, OpeningAMultiplexerTerminalAttachesOrObservesAtTheRightSizeOrSaysWhy) {
    multiplexer = scriptedMultiplexer({});
    // The first terminal has no size set, the second has 132 by 40.
    terminals.resize(2);
    terminals[0].address = "w1:0";
    terminals[1].address = "w2:0";
    terminals[1].cols = 132;
    terminals[1].rows = 40;
    createAnswer = [](const TermMessage&) { return std::optional<TermMessage>(Term::controlMessage("created", "s")); };
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    struct Case {
        TermMessage request;
        std::optional<TermMessage> create;  // what the host gets, else the device's error
        std::optional<std::string> error;
    };
    // The "create" the host is expected to get: the attach command and a title naming the
    // terminal's address.
    auto made = [](const char* address, const char* command, std::int64_t cols, std::int64_t rows) {
        TermMessage m = Term::controlMessage("create");
        m.cols = cols;
        m.rows = rows;
        m.command = command;
        m.title = std::string("quillo ") + address;
        return m;
    };
    TermMessage unreadable = request("vantor.quillo.open");
    // Valid JSON, but without an address and with a number where a bool belongs, so it cannot be
    // decoded.
    unreadable.data = "{\"observe\":1}";
    // To attach, the size is the device's, 80 by 24. To observe, it is the terminal's own, 132 by
    // 40 for w2:0, since a watcher must not reshape it. For w1:0, whose size is unknown, the
    // device's is used.
    const std::vector<Case> cases = {
        {quilloOpen("w1:0", false), made("w1:0", "qc attach w1:0", 80, 24), std::nullopt},
        {quilloOpen("w1:0", true), made("w1:0", "qc attach --observe w1:0", 80, 24), std::nullopt},  // no size known
        {quilloOpen("w2:0", true), made("w2:0", "qc attach --observe w2:0", 132, 40), std::nullopt},
        {quilloOpen("bad:0", false), std::nullopt, "no such quillo terminal"},
        {unreadable, std::nullopt, "quillo: the request could not be read"},
    };
    for (const Case& c : cases) {
        // Counted before the request, so that exactly one new "create" is demanded and not merely
        // some earlier one found.
        const std::size_t before = creates(*host).size();
        link.send(c.request);
        std::optional<TermMessage> answer = link.next();
        ASSERT_TRUE(answer);
        if (c.create) {
            EXPECT_EQ(answer->op, "created");
            ASSERT_EQ(creates(*host).size(), before + 1);
            EXPECT_EQ(creates(*host).back(), *c.create);
        } else {
            EXPECT_EQ(*answer, errorText(*c.error));
        }
    }
}

// ---- Screen streams ----

// A TCP server on 127.0.0.1 standing for the screen-sharing server: it echoes what it gets,
// or, when `reads` is false, takes connections and never reads from them.
class EchoServer {
public:
    explicit EchoServer(bool reads = true) : reads_(reads) {
        // The address below leaves the port at 0, so the kernel picks a free one; getsockname then
        // tells which. The accepting thread starts last, when the socket listens and `port` is
        // set.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    // The order matters. Shutting the listener down wakes accept4, and joining that thread before
    // taking the mutex lets it finish a connection it is just adding, and none comes after. The
    // shutdown of each connection ends its echo thread's read, and the descriptors are closed only
    // when no thread uses them.
    ~EchoServer() {
        ::shutdown(fd_, SHUT_RDWR);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (int c : connections_) ::shutdown(c, SHUT_RDWR);
        for (std::thread& t : echoes_) t.join();
        for (int c : connections_) ::close(c);
        ::close(fd_);
    }
    std::uint16_t port = 0;

private:
    void acceptAll() {
        for (;;) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failure ends the accepting, and the destructor's shutdown is meant to cause one.
            if (c < 0) return;
            std::lock_guard lock(mutex_);
            connections_.push_back(c);
            // When it does not read, the connection is kept open all the same: the kernel's
            // buffers fill and the sender is stuck, as with a server that hangs.
            if (reads_)
                echoes_.emplace_back([c] {
                    char buffer[65536];
                    // Ends at the end of the stream, at an error or at a write that took less than
                    // it was given.
                    for (ssize_t n; (n = ::read(c, buffer, sizeof buffer)) > 0;)
                        if (::write(c, buffer, static_cast<std::size_t>(n)) != n) return;
                });
        }
    }
    bool reads_;
    int fd_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> echoes_;
};

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t closedPort() {
    // Bound to port 0 to learn a number that is free, never listened on, and closed again, so that
    // a connection to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

TermMessage screenOpen(std::string id) { return Term::controlMessage("screen.open", std::move(id)); }
// Without an error the stream ended in order; the reason otherwise is a word such as "busy" or
// "not-allowed".
TermMessage screenClosed(std::string id, std::optional<std::string> error = std::nullopt) {
    TermMessage m = Term::controlMessage("screen.closed", std::move(id));
    m.error = std::move(error);
    return m;
}
// The kinds of the logged actions for one stream, newest first as recentActions() gives them. Only
// the last 1000 actions are searched.
std::vector<std::string> screenLog(const std::string& id) {
    std::vector<std::string> kinds;
    for (const VantorStore::Action& a : VantorStore::recentActions(1000))
        if (a.detail == id && a.actor == "remote") kinds.push_back(a.kind);
    return kinds;
}

TEST_F(RemoteGatewayTest, AProbeIsAnsweredOpenedOnlyAndStreamsAreCappedOrRefused) {
    EchoServer vnc;
    screenPort = vnc.port;
    startGateway();
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    // Not a viewer yet.
    link.send(screenOpen("screen:aaaaaaaa"));
    EXPECT_EQ(link.next(), screenClosed("screen:aaaaaaaa", "not-allowed"));
    // The link is already open. The permission is looked up for each opening, so the device need
    // not connect again.
    RemoteIdentity::setScreen(phone.id(), true);

    link.send(screenOpen("screen:probe-aaaaaaaa"));
    EXPECT_EQ(link.next(), Term::controlMessage("screen.opened", "screen:probe-aaaaaaaa"));
    // A probe only asks whether a screen could be opened. It gets one answer, leaves no stream
    // behind and writes nothing to the action log.
    EXPECT_FALSE(link.next(1s));  // nothing more for an opened probe
    EXPECT_TRUE(screenLog("screen:probe-aaaaaaaa").empty());

    link.send(screenOpen("screen:aaaaaaaa"));
    EXPECT_EQ(link.next(), Term::controlMessage("screen.opened", "screen:aaaaaaaa"));
    // An id in use is refused even though a second place is still free. The first stream goes on,
    // as its bytes show below.
    link.send(screenOpen("screen:aaaaaaaa"));  // the same id again
    EXPECT_EQ(link.next(), screenClosed("screen:aaaaaaaa", "busy"));
    link.send(screenOpen("screen:bbbbbbbb"));
    EXPECT_EQ(link.next(), Term::controlMessage("screen.opened", "screen:bbbbbbbb"));
    // Two streams are open, which is the limit. A probe is measured by it too, although it would
    // not keep a place.
    for (const char* third : {"screen:cccccccc", "screen:probe-bbbbbbbb"}) {
        link.send(screenOpen(third));
        EXPECT_EQ(link.next(), screenClosed(third, "busy")) << third;
    }
    // "screen:" is 7 characters, and 63 more make 70. Such an id gets no answer at all, not even
    // an error.
    link.send(screenOpen("screen:" + std::string(63, 'x')));  // 70 characters: not a stream id
    EXPECT_FALSE(link.next(1s));

    // Each stream carries its own bytes both ways.
    link.channel->send(Term::TermFrame::input("screen:aaaaaaaa", "RFB 003.008\n"));
    link.channel->send(Term::TermFrame::input("screen:bbbbbbbb", "other"));
    // This id was never opened, so its bytes go nowhere. The check comes at the end, when the
    // echoes of the two real streams are long back.
    link.channel->send(Term::TermFrame::input("screen:ffffffff", "not open"));
    EXPECT_TRUE(waitFor([&] { return link.output("screen:aaaaaaaa") == "RFB 003.008\n"; }, 20));
    EXPECT_TRUE(waitFor([&] { return link.output("screen:bbbbbbbb") == "other"; }, 20));
    link.send(Term::controlMessage("screen.close", "screen:aaaaaaaa"));
    // A close the device asked for is confirmed with the id and no error.
    EXPECT_EQ(link.next(), screenClosed("screen:aaaaaaaa"));
    EXPECT_EQ(link.output("screen:ffffffff"), "");
}

TEST_F(RemoteGatewayTest, AClosedPortOrOneHeldByAnotherUserMeansSharingIsOff) {
    screenPort = closedPort();
    startGateway();
    RemoteIdentity::setScreen(phone.id(), true);
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    // A probe is enough to learn this: the gateway tries the port when asked, and a refused
    // connection is reported as sharing being off.
    link.send(screenOpen("screen:probe-cccccccc"));
    EXPECT_EQ(link.next(), screenClosed("screen:probe-cccccccc", "sharing-off"));
}

TEST(ScreenPort, APortListenedOnByAnotherUserIsSeenAsTheirs) {
    // Only root can take on another user's id, which the child needs in order to own a socket as
    // somebody else.
    if (::geteuid() != 0) GTEST_SKIP() << "making a socket of another user needs root";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // groups.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        const std::uint16_t port = ntohs(address.sin_port);
        // Written only when the socket listens, so the parent's read below also serves as the
        // signal that the port is ready to be looked at.
        if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    std::uint16_t held = 0;
    ASSERT_EQ(::read(ready[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
    // The second argument is the user to compare with. The same port is another's for user 0 and
    // its own for 65534, and a server of this process is not another's for root.
    EXPECT_TRUE(Remote::portHeldByAnotherUser(held, 0));
    EXPECT_FALSE(Remote::portHeldByAnotherUser(held, 65534));
    EchoServer ours;
    EXPECT_FALSE(Remote::portHeldByAnotherUser(ours.port, 0));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(RemoteGatewayTest, WithdrawingTheScreenPermissionEndsTheStreamAtTheNextStepAndBothEndsAreLogged) {
    EchoServer vnc;
    screenPort = vnc.port;
    // The shared record of open streams hears of both ends.
    std::mutex told;
    std::vector<std::string> beaconed;
    beacon.opened = [&](const std::string& id, const std::string& name, Date since) {
        std::lock_guard lock(told);
        // Turns each call into one line of text, noting whether the device's name was given and
        // whether the start is the gateway's own clock and not the real time.
        beaconed.push_back("opened " + id + (name.empty() ? " unnamed" : " named") + (since == now.load() ? " now" : " another time"));
    };
    beacon.closed = [&](const std::string& id) {
        std::lock_guard lock(told);
        beaconed.push_back("closed " + id);
    };
    startGateway();
    RemoteIdentity::setScreen(phone.id(), true);
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    link.send(screenOpen("screen:dddddddd"));
    EXPECT_EQ(link.next(), Term::controlMessage("screen.opened", "screen:dddddddd"));
    RemoteIdentity::setScreen(phone.id(), false);
    // The stream has no event of its own when a permission changes; the step is what looks at it
    // again.
    step();
    // The device gets an ordinary close without a reason, and the stream ends while the link
    // itself stays.
    EXPECT_EQ(link.next(), screenClosed("screen:dddddddd"));
    EXPECT_EQ(screenLog("screen:dddddddd"), (std::vector<std::string>{"screen_close", "screen_open"}));  // newest first
    std::lock_guard lock(told);
    EXPECT_EQ(beaconed, (std::vector<std::string>{"opened screen:dddddddd named now", "closed screen:dddddddd"}));
}

TEST_F(RemoteGatewayTest, ALinkThatEndsWhileItsDeviceViewsTheScreenClosesEachStreamInTheLogAndTheBeacon) {
    EchoServer vnc;
    screenPort = vnc.port;
    const std::filesystem::path streams = hostFolder.path() / "screen-streams.json";
    // The real beacon, but on a file in the test's folder. The path is captured by copy, since the
    // gateway may still call these when the test's locals are gone.
    beacon.opened = [streams](const std::string& id, const std::string& name, Date since) {
        ScreenBeacon::opened(id, name, since, streams);
    };
    beacon.closed = [streams](const std::string& id) { ScreenBeacon::closed(id, streams); };
    startGateway();
    RemoteIdentity::setScreen(phone.id(), true);
    {
        DeviceLink link(phone, DeviceLink::tcp(port()));
        ASSERT_TRUE(link.waitReady());
        for (const char* id : {"screen:gggggggg", "screen:hhhhhhhh"}) {
            link.send(screenOpen(id));
            ASSERT_EQ(link.next(), Term::controlMessage("screen.opened", id));
        }
        // Both streams are in the file before the link goes, so that an empty file afterwards
        // means they were taken out.
        ASSERT_EQ(ScreenBeacon::load(streams).size(), 2u);
    }  // the device goes without closing its streams
    // Nobody sent a "screen.close". The gateway has to go through the streams of the ended link by
    // itself, and for each of them, not only the first.
    EXPECT_TRUE(waitFor([&] { return ScreenBeacon::load(streams).empty(); }, 20));
    for (const char* id : {"screen:gggggggg", "screen:hhhhhhhh"})
        EXPECT_EQ(screenLog(id), (std::vector<std::string>{"screen_close", "screen_open"})) << id;  // newest first
}

TEST_F(RemoteGatewayTest, AServerThatTakesNothingEndsTheStreamOnceThirtyTwoMebibytesWait) {
    // Takes the connection and never reads. Once the kernel's buffers are full, the bytes pile up
    // in the gateway.
    EchoServer stuck(false);
    screenPort = stuck.port;
    startGateway();
    RemoteIdentity::setScreen(phone.id(), true);
    DeviceLink link(phone, DeviceLink::tcp(port()));
    ASSERT_TRUE(link.waitReady());
    link.send(screenOpen("screen:eeeeeeee"));
    ASSERT_EQ(link.next(), Term::controlMessage("screen.opened", "screen:eeeeeeee"));
    // Sent a few at a time, so that the device's own pipe never holds 32 MiB.
    const std::string mebibyte(1 << 20, 'v');
    std::atomic<int> sent{0};
    // Up to 48 MiB, which leaves 16 beyond the limit for what the kernel's buffers take. The loop
    // stops early if the gateway closes the link.
    for (int i = 0; i < 48 && !link.closed; ++i) {
        link.channel->send(Term::TermFrame::input("screen:eeeeeeee", mebibyte), [&] { ++sent; });
        // At most five pieces are under way: at i = 10 eleven have been handed over, and the loop
        // waits until six of them are sent.
        ASSERT_TRUE(waitFor([&] { return sent >= i - 4; }, 30));
    }
    EXPECT_EQ(link.next(), screenClosed("screen:eeeeeeee"));
}

// ---- Through the relay ----

class RemoteGatewayRelayTest : public RemoteGatewayTest {
protected:
    // The device's WebSocket to the relay, found by this machine's id alone. Who the device is
    // comes out only in the handshake that runs inside it.
    std::unique_ptr<MessagePipe> viaRelay() {
        return std::make_unique<WebSocketPipe>(VantorRelayURL::connect(RemoteIdentity::macID()));
    }
};

TEST_F(RemoteGatewayRelayTest, ARelayedDeviceIsServedButRunnerRequestsStayAtHome) {
    FakeRelayProcess& r = relay();
    startGateway(true);
    // The relay prints this when the gateway's session has arrived. A device that came sooner
    // would find no machine to be passed on to.
    ASSERT_TRUE(r.event("listen"));
    DeviceLink link(phone, viaRelay());
    ASSERT_TRUE(link.waitReady());
    link.send(request("runner.offer"));
    std::optional<TermMessage> refused = link.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, errorText("runner: home network only"));
    // A job's bytes through the relay get the same answer.
    link.channel->send(Term::TermFrame::input("job:J-1:in", "bytes"));
    refused = link.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, errorText("runner: home network only"));
    // The refusals concern only the runner: the same link still reaches the session host.
    link.send(request("list"));
    std::optional<TermMessage> sessions = link.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
}

TEST_F(RemoteGatewayRelayTest, ASilentFloodThroughTheRelayNeverTakesThePlaceOfAHandshakeThatSpoke) {
    FakeRelayProcess& r = relay();
    silentPeers = 16;
    silentDeadline = 60s;
    startGateway(true, 60s);
    ASSERT_TRUE(r.event("listen"));
    // Answered but not yet heard from, and older than the whole flood, as in the test over TCP.
    DeviceLink waiting(phone, viaRelay());
    ASSERT_TRUE(waiting.waitReady());
    ASSERT_TRUE(waitFor([&] { return gateway->state().pending == 1; }, 10));

    // Viewer sockets that say nothing, three times what the route lets wait: opening one
    // needs only this machine's id.
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("silent-viewers");
    std::vector<std::unique_ptr<MessagePipe>> flood;
    for (int i = 0; i < 48; ++i) {
        flood.push_back(viaRelay());
        // The callbacks do nothing: these sockets are only opened. They share one queue.
        flood.back()->start(queue, [] {}, [](std::string) {}, [](std::optional<std::string>) {});
    }
    // One event for each socket, so the flood is known to have reached the relay before the next
    // device starts.
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(r.event("connect", 30s)) << i;
    // A device that comes through the relay behind them: the relay hands the streams over in
    // order, so once it is answered the gateway has taken in the whole flood.
    Phone other;
    pair({&phone, &other});
    DeviceLink late(other, viaRelay());
    ASSERT_TRUE(late.waitReady());
    late.send(request("list"));
    EXPECT_TRUE(late.next());
    // The flood keeps the pool full but for the place the device left.
    EXPECT_TRUE(waitFor([&] { return gateway->state().silent == 15; }, 20));

    waiting.send(request("list"));
    std::optional<TermMessage> sessions = waiting.next();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->op, "sessions");
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 2; }, 10));
    flood.clear();
}

TEST_F(RemoteGatewayRelayTest, AnInboxSealedForTheSecondPhoneSetsItsLiveTokenAndAnyOtherIsDropped) {
    Phone second;
    pair({&phone, &second});
    // Each phone registers a token to start with and has no live token yet, so one that appears
    // later came by the inbox.
    registerLive(phone, "start-1");
    registerLive(second, "start-2");
    FakeRelayProcess& r = relay();
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
    // One entry per registered device, in the order PushNotifier keeps them; index 1 is the second
    // phone.
    auto liveTokens = [] {
        std::vector<std::optional<std::string>> tokens;
        for (const auto& [device, registration] : PushNotifier::entries()) tokens.push_back(registration.liveToken);
        return tokens;
    };
    // Sealed under a key no device registered, then for the second phone.
    ASSERT_TRUE(r.command("inbox " + RemoteIdentity::macID() + " " +
                          SealedBox::seal(LiveTokenBox{"stray", "production"}, PushBox::newKey()).value_or("")));
    ASSERT_TRUE(r.command("inbox " + RemoteIdentity::macID() + " " +
                          SealedBox::seal(LiveTokenBox{"live-2", "production"}, second.pushKey).value_or("")));
    ASSERT_TRUE(waitFor([&] { return liveTokens()[1] == "live-2"; }, 20));
    EXPECT_EQ(liveTokens(), (std::vector<std::optional<std::string>>{std::nullopt, "live-2"}));
}

TEST_F(RemoteGatewayRelayTest, TheRelayIsTriedAgainAfterTwoFourEightSecondsAndRemoteOffClosesItNormally) {
    FakeRelayProcess& r = relay();
    ASSERT_TRUE(r.command("refuse on"));
    startGateway(true);
    // Waits for the relay to print that it refused, then for the gateway to set its next attempt.
    // The clock stands still in between, so the time must match to the tick.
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
    // Exactly the wait just checked, which makes the attempt due at this step. A further refusal
    // doubles the wait: 2, 4, then 8 seconds.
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
    // 1000 is WebSocket's code for a normal closure: the gateway said goodbye and did not just
    // drop the connection.
    EXPECT_EQ(closed->value("code", 0), 1000);
}

TEST_F(RemoteGatewayRelayTest, AnUnansweredPingClosesTheSessionGoingAway) {
    FakeRelayProcess& r = relay();
    // Passes in real time, unlike the pause between pings, which is one of the timers runLater()
    // runs.
    pongDeadline = 500ms;
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));  // the first ping was answered
    ASSERT_TRUE(r.command("pings off"));
    runLater();  // the next ping, which the relay leaves unanswered
    std::optional<nlohmann::json> closed = r.event("closed");
    ASSERT_TRUE(closed);
    // 1001 is WebSocket's "going away". A session that no longer answers is closed by the gateway,
    // so that a new one can take its place.
    EXPECT_EQ(closed->value("code", 0), 1001);
    EXPECT_TRUE(waitFor([&] { return !gateway->state().relay; }, 20));
}

TEST_F(RemoteGatewayRelayTest, AMessageFromTheRelayStartsTheBackOffAgain) {
    FakeRelayProcess& r = relay();
    ASSERT_TRUE(r.command("refuse on"));
    startGateway(true);
    auto nextAttemptIn = [&](int seconds) {
        return waitFor(
            [&] {
                std::optional<Date> at = gateway->nextRelayAttempt();
                return at && *at == now.load() + std::chrono::seconds(seconds);
            },
            20);
    };
    for (int seconds : {2, 4, 8}) {
        ASSERT_TRUE(r.event("refused")) << seconds;
        ASSERT_TRUE(nextAttemptIn(seconds)) << seconds;
        // The attempt due after 8 s must succeed, so the loop ends before the clock moves and the
        // relay is told to accept first.
        if (seconds == 8) break;
        now = now.load() + std::chrono::seconds(seconds);
        step();
    }
    // The next session is heard from only by what the relay sends: its pings go unanswered.
    ASSERT_TRUE(r.command("refuse off"));
    ASSERT_TRUE(r.command("pings off"));
    now = now.load() + 8s;
    step();
    ASSERT_TRUE(r.event("listen"));
    // The smallest message the relay can send. With the pings unanswered it is the only sign of
    // life, and state().relay turning true shows that it was enough.
    ASSERT_TRUE(r.command("raw " + RemoteIdentity::macID() + " {}"));
    ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
    ASSERT_TRUE(r.command("drop " + RemoteIdentity::macID()));
    // 2 s again, where the back-off had reached 16.
    EXPECT_TRUE(nextAttemptIn(2));
}

// Standard error of this process, from now until the object goes, into a file as well as
// into what a child started meanwhile inherits.
struct CapturedStandardError {
    TestFolder folder;
    // Keeps the real standard error. As a member initializer it runs before the constructor puts
    // the file in its place.
    int saved = ::dup(STDERR_FILENO);
    CapturedStandardError() {
        // Closed on exec itself, but the copy dup2 makes at standard error is not, so a child
        // process inherits the file there.
        const int file = ::open((folder.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CapturedStandardError() { restore(); }
    void restore() {
        // May be called twice: a test restores early to read the file, and the destructor comes
        // again. -1 marks that it is done.
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }
    std::string text() const { return Files::read(folder.path() / "stderr").value_or(""); }
};

TEST_F(RemoteGatewayRelayTest, TheRelayTokenIsNeverWritten) {
    const std::string token = RemoteIdentity::relayToken();
    ASSERT_FALSE(token.empty());
    CapturedStandardError captured;
    FakeRelayProcess& r = relay();  // started now: its standard error goes into the file too
    std::vector<std::string> printed;  // every line the relay printed
    // Reads up to the named event and keeps each line it passes, because the token is searched for
    // in everything the relay printed. False when no further line came.
    auto until = [&](const std::string& name) {
        while (std::optional<std::string> l = r.line()) {
            printed.push_back(*l);
            if (l->find("\"event\":\"" + name + "\"") != std::string::npos) return true;
        }
        return false;
    };
    // A refused session, a session, a relayed device's stream, a stream name that is refused,
    // a session dropped: each logged or printed on one side or the other.
    ASSERT_TRUE(r.command("refuse on"));
    startGateway(true);
    ASSERT_TRUE(until("refused"));
    // Waits until the gateway has recorded the refusal, so that moving the clock by 2 s makes the
    // next attempt due.
    ASSERT_TRUE(waitFor([&] { return gateway->nextRelayAttempt() == now.load() + 2s; }, 20));
    ASSERT_TRUE(r.command("refuse off"));
    now = now.load() + 2s;
    step();
    ASSERT_TRUE(until("listen"));
    {
        DeviceLink link(phone, viaRelay());
        ASSERT_TRUE(link.waitReady());
        link.send(request("list"));
        ASSERT_TRUE(link.next());
    }
    // A name far too long for a stream. The gateway logs its length, and that line is looked for
    // below.
    ASSERT_TRUE(r.command("stream " + RemoteIdentity::macID() + " " + std::string(200, 'a')));
    ASSERT_TRUE(r.command("drop " + RemoteIdentity::macID()));
    // The end of the session is logged by the gateway, so it must have noticed the drop before the
    // capture ends.
    ASSERT_TRUE(waitFor([&] { return !gateway->state().relay; }, 20));
    captured.restore();

    const std::string logged = captured.text();
    // Lines that must be there come first. Without them an empty file would pass the search for
    // the token.
    EXPECT_NE(logged.find("relay session ended"), std::string::npos) << logged;  // the capture works
    EXPECT_NE(logged.find("a stream name of 200 bytes ignored"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(token), std::string::npos) << logged;
    EXPECT_FALSE(printed.empty());
    for (const std::string& line : printed) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(RemoteGatewayRelayTest, ANewPrimaryInterfaceOrANewGuardLinkReconnectsAtTheNextStep) {
    FakeRelayProcess& r = relay();
    primary = "eth0";
    // The internet guard's status names the link it has active.
    NetGuardStatus guard;
    guard.enabled = true;
    guard.active = "eth0";
    // Writes the status file the way the guard leaves it, dated by the gateway's clock and put in
    // place in one go, so that the gateway never reads half a file.
    auto guardOn = [&](const std::string& link) {
        guard.active = link;
        guard.date = now.load();
        std::filesystem::create_directories(VantorStore::directory());
        ASSERT_TRUE(Files::writeAtomically(VantorStore::directory() / NetGuardFiles::statusName,
                                           *Json::toJson(guard, Json::Form::reference)));
    };
    guardOn("eth0");
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    // The old session's close and the new session's listen may reach the relay in either order;
    // a close the relay reports of an earlier test's gateway, gone without a close frame, may
    // come before them.
    auto reconnected = [&] {
        std::optional<nlohmann::json> closed;
        bool listened = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!closed || !listened) && std::chrono::steady_clock::now() < until) {
            std::optional<std::string> l = r.line(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
            if (!l) break;
            // Parsed without exceptions: a line that is not JSON gives no object and is passed
            // over.
            nlohmann::json j = nlohmann::json::parse(*l, nullptr, false);
            if (!j.is_object()) continue;
            // Code 0 stands for a close without a frame, such as one left over from an earlier
            // gateway, and is not taken for this session's.
            if (j.value("event", "") == "closed" && j.value("code", 0) != 0 && !closed) closed = j;
            if (j.value("event", "") == "listen") listened = true;
        }
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->value("code", 0), 1000);
        EXPECT_TRUE(listened);
    };
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    // Each row changes one of the two while the other stays. After the first the route is on wlan0
    // and the guard still names eth0; in the second the guard goes to usb0 and the route remains
    // on wlan0.
    const Case cases[] = {
        {"the default route leaves through another link",
         [&] {
             std::lock_guard lock(primaryMutex);
             primary = "wlan0";
         }},
        // The route has not followed the guard yet.
        {"the guard switched to another link", [&] { guardOn("usb0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The session is up on the gateway's side too: one still opening ends without a close.
        ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
        // A step with nothing changed comes first, so the reconnect has to come from the change
        // that follows.
        step();
        c.make();
        step();
        reconnected();
    }
}
// ---- The relay's watch ----

class RemoteGatewayWatchTest : public RemoteGatewayRelayTest {
protected:
    // Builds the watchdog before startGateway() hands it over. Uptime, battery, watchers and the
    // posting of notices are then in the test's hands, and nothing depends on the machine.
    void SetUp() override {
        RemoteGatewayRelayTest::SetUp();
        registration.token = "tok-watching";
        registration.key = Base64::encoded(PushBox::newKey());
        registration.environment = "production";
        registration.language = "en";
        registration.watchdog = true;
        Watchdog::Seams s;
        s.uptime = [this] { return uptime.load(); };
        s.onUPSBattery = [this] { return onUPS.load(); };
        s.unsafeShutdowns = [] { return std::optional<std::uint64_t>(); };
        // Asked anew each time, so setWatching(false) takes effect at the next step without
        // touching the gateway.
        s.registrations = [this] {
            std::lock_guard lock(watchMutex);
            return watching ? std::vector<Watchdog::Registration>{{phone.id(), registration}}
                            : std::vector<Watchdog::Registration>{};
        };
        s.macName = [] { return std::string("Studio"); };
        s.zone = [] { return std::string("UTC"); };
        // Nothing is sent. The completion is kept, so the test decides when a notice counts as
        // delivered.
        s.post = [this](const std::string&, const std::optional<std::string>&, const PushNotifier::Filter&,
                        const PushNotifier::Builder&, PushNotifier::Posted completion) {
            std::lock_guard lock(watchMutex);
            backPosts.push_back(std::move(completion));
        };
        watchdog = std::make_shared<Watchdog>(s);
    }
    void setWatching(bool on) {
        std::lock_guard lock(watchMutex);
        watching = on;
    }
    // The next text the gateway sent on its listen session that holds `key` somewhere.
    std::optional<nlohmann::json> sent(FakeRelayProcess& r, const std::string& key) {
        for (;;) {
            std::optional<nlohmann::json> m = r.event("message");
            if (!m) return std::nullopt;
            nlohmann::json text = nlohmann::json::parse(m->value("text", ""), nullptr, false);
            if (text.dump().find("\"" + key + "\"") != std::string::npos) return text;
        }
    }
    // A relay session that answers, with its first check-in confirmed.
    FakeRelayProcess& armed() {
        FakeRelayProcess& r = relay();
        startGateway(true);
        EXPECT_TRUE(r.event("listen"));
        EXPECT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
        step();
        std::optional<nlohmann::json> checkIn = sent(r, "boxes");
        EXPECT_TRUE(checkIn);
        if (checkIn) {
            const nlohmann::json& boxes = checkIn->at("watch").at("boxes");
            EXPECT_EQ(boxes.size(), 1u);
            if (!boxes.empty()) {
                EXPECT_EQ(boxes[0].value("device", ""), "tok-watching");
                EXPECT_EQ(boxes[0].value("minutes", 0), 5);
                EXPECT_FALSE(boxes[0].value("payload", "").empty());
            }
        }
        // The relay confirms it by itself.
        EXPECT_TRUE(waitFor([&] { return watchdog->currentRecord().lastCheckIn.has_value(); }, 20));
        return r;
    }
    // A relay session that answers no check-in, with its first one sent.
    FakeRelayProcess& unanswered() {
        FakeRelayProcess& r = relay();
        // Told before the gateway connects, so that even the first check-in goes unanswered. The
        // session's pings are still answered.
        EXPECT_TRUE(r.command("checkins off"));
        startGateway(true);
        EXPECT_TRUE(r.event("listen"));
        EXPECT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
        step();
        EXPECT_TRUE(sent(r, "boxes"));
        return r;
    }
    // Runs the gateway's sleep step and waits for its completion.
    bool slept(bool stopping) {
        // Shared with the completion, which may come after the wait has given up and this frame
        // has gone.
        auto done = std::make_shared<std::atomic<bool>>(false);
        gateway->handleSleep(stopping, [done] { *done = true; });
        return waitFor([&] { return done->load(); }, 30);
    }

    RemotePushRegistration registration;
    std::mutex watchMutex;
    bool watching = true;
    std::vector<PushNotifier::Posted> backPosts;
    // The watchdog measures its answer limit by this and not by `now`: a test moves the one for
    // the limit and the other for the relay's next attempt.
    std::atomic<double> uptime{1000};
    std::atomic<bool> onUPS{false};
};

TEST_F(RemoteGatewayWatchTest, ACheckInConfirmedArmsTheWatchAndTheLastWatcherGoingDisarmsItByPost) {
    FakeRelayProcess& r = armed();
    EXPECT_TRUE(watchdog->currentRecord().armed);
    setWatching(false);
    step();
    std::optional<nlohmann::json> empty = sent(r, "boxes");
    ASSERT_TRUE(empty);
    // An empty list is sent, not silence. To the relay, silence from a watched machine would look
    // like an outage.
    EXPECT_EQ(empty->dump(), R"({"watch":{"boxes":[]}})");
    // The same text also goes by post, with the relay's token to show who sends it. The watch
    // counts as armed until that is through.
    std::optional<nlohmann::json> post = r.event("post");
    ASSERT_TRUE(post);
    EXPECT_TRUE(post->value("path", "").ends_with("/watch")) << post->dump();
    EXPECT_EQ(post->value("body", ""), R"({"watch":{"boxes":[]}})");
    EXPECT_NE(post->at("headers").dump().find("Bearer " + RemoteIdentity::relayToken()), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return !watchdog->currentRecord().armed; }, 20));
}

TEST_F(RemoteGatewayWatchTest, APauseGoesOutOnTheSessionAndByPostUnlessTheHostStopsOnUPSBattery) {
    struct Case {
        bool stopping;
        bool onUPS;
        bool paused;
    };
    // Two of the three pause the watch: an ordinary stop, and a sleep on battery. A stop on UPS
    // battery does not, because the power is failing and the relay should go on to report the
    // machine as gone.
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "stopping " << c.stopping << ", on UPS " << c.onUPS);
        // The gateway and its session are made once and serve all three rounds; each wake leaves
        // the watch checking in again for the next.
        if (!gateway) armed();
        FakeRelayProcess& r = relay();
        onUPS = c.onUPS;
        ASSERT_TRUE(slept(c.stopping));
        // While paused the steps check in no more; the wake checks in afresh once it settled.
        step();
        gateway->handleWake();
        gateway->state();
        // The check-in after a wake waits for a timer to let the machine settle, and this runs it.
        runLater();
        // Takes the first text about the watch, whichever kind it is. In the third round it must
        // already be the check-in, which shows that no pause was sent.
        std::optional<nlohmann::json> first = sent(r, "watch");
        ASSERT_TRUE(first);
        if (c.paused) {
            EXPECT_EQ(first->dump(), R"({"watch":{"pause":true}})");
            std::optional<nlohmann::json> post = r.event("post");
            ASSERT_TRUE(post);
            EXPECT_EQ(post->value("body", ""), R"({"watch":{"pause":true}})");
            first = sent(r, "watch");
            ASSERT_TRUE(first);
        }
        ASSERT_TRUE(first->at("watch").contains("boxes")) << first->dump();
        EXPECT_EQ(first->at("watch").at("boxes").size(), 1u);
    }
}

// The login manager's sleeps and wakes on a bus of the test's own reach the gateway as the
// session host hands them on; the wait after a wake is the gateway's own timer, which the
// test runs.
TEST_F(RemoteGatewayWatchTest, AWakeChecksInOnlyOnceSettledAndOnlyTheWakeAfterTheLastSleepDoesIt) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    fakeLogin1::FakeLogin1 logind(bus.address, false);
    ASSERT_TRUE(logind.ready());
    FakeRelayProcess& r = armed();
    EXPECT_EQ(gateway->wakeSettle, 90s);
    auto weak = std::weak_ptr<Term::RemoteGateway>(gateway);
    // The callbacks hold the gateway weakly, so the watcher does not keep it alive. With the
    // gateway gone the completion is still called, or the system's sleep would be held up until
    // its delay ran out.
    SystemSleep sleepWatch(
        bus.address,
        [weak](const SystemSleep::Completion& done) {
            if (auto g = weak.lock()) g->handleSleep(false, done);
            else done();
        },
        [weak] {
            if (auto g = weak.lock()) g->handleWake();
        });
    ASSERT_TRUE(waitFor([&] { return sleepWatch.watching() && logind.inhibitors() == 1; }, 20));

    // What the gateway sent on its session about the watch, up to the relay's acknowledgement
    // of a "watchBack" asked for now: the session keeps the order, so nothing sent before
    // is missing.
    int outages = 0;
    auto watchTexts = [&] {
        std::vector<nlohmann::json> texts;
        // Each call uses a time one minute later than the last, 1,700,000,060,000 first, so an
        // acknowledgement can be matched to its own question.
        const std::string since = std::to_string(1'700'000'000'000 + 60'000 * ++outages);
        // Read line by line: what the relay printed before its "done" counts too.
        r.write("watchBack " + RemoteIdentity::macID() + " " + since + " tok-barrier\n");
        bool acknowledged = false;
        while (!acknowledged) {
            std::optional<std::string> l = r.line(std::chrono::seconds(20));
            if (!l) break;
            nlohmann::json m = nlohmann::json::parse(*l, nullptr, false);
            if (!m.is_object() || m.value("event", "") != "message") continue;
            nlohmann::json text = nlohmann::json::parse(m.value("text", ""), nullptr, false);
            if (!text.is_object() || !text.contains("watch")) continue;
            const nlohmann::json& watch = text.at("watch");
            // The token belongs to no watcher, so the gateway acknowledges it at once. Its "told"
            // with this call's time marks the end of what was sent before.
            acknowledged = watch.contains("told") && watch.at("told").value("since", std::int64_t(0)) == std::stoll(since);
            if (!acknowledged) texts.push_back(watch);
        }
        EXPECT_TRUE(acknowledged) << "the relay's watchBack was not acknowledged";
        return texts;
    };
    auto checkIns = [](const std::vector<nlohmann::json>& texts) {
        return std::count_if(texts.begin(), texts.end(), [](const nlohmann::json& w) { return w.contains("boxes"); });
    };
    const std::vector<nlohmann::json> none;
    EXPECT_EQ(watchTexts(), none);
    auto goToSleep = [&] {
        // The sleep goes once the gateway has told the relay: the delay it held is given back.
        const std::size_t delay = logind.inhibitors() - 1;
        logind.announce(true);
        ASSERT_TRUE(waitFor([&] { return !logind.held(delay); }, 20));
        const std::vector<nlohmann::json> told = watchTexts();
        ASSERT_FALSE(told.empty());
        // Only the last text is the pause for certain, and no check-in may stand beside it.
        EXPECT_EQ(told.back(), nlohmann::json({{"pause", true}}));
        EXPECT_EQ(checkIns(told), 0);
    };
    // The wake is told once the watcher holds the next sleep's delay.
    auto wakeUp = [&] {
        // With one delay taken so far, index 0, the wake makes the watcher take index 1. Waiting
        // for it makes sure that a sleep announced next finds a delay to hold.
        const std::size_t before = logind.inhibitors();
        logind.announce(false);
        ASSERT_TRUE(waitFor([&] { return logind.inhibitors() == before + 1 && logind.held(before); }, 20));
    };
    // The gateway's timers run, its wait after the wake among them.
    std::size_t settles = 0;
    auto settled = [&] {
        // The wait is recorded when handleWake() has run on the gateway. Running the timers before
        // that would miss it.
        ASSERT_TRUE(waitFor([&] { return waiting(90s) == settles; }, 20)) << "no 90 s wait after the wake";
        runLater();
    };

    // A sleep and its wake: the steps after the wake check in no more, until the 90 s are over.
    ASSERT_NO_FATAL_FAILURE(goToSleep());
    ASSERT_NO_FATAL_FAILURE(wakeUp());
    // Two steps, which would each be an occasion to check in. The machine is awake but not
    // settled, so nothing may go out.
    step();
    step();
    EXPECT_EQ(checkIns(watchTexts()), 0) << "a check-in before the wake settled";
    settles = 1;
    ASSERT_NO_FATAL_FAILURE(settled());
    EXPECT_EQ(checkIns(watchTexts()), 1);

    // Two sleeps within 90 s of a wake: the first wake's time runs out while the machine sleeps
    // again and changes nothing; the wake after the last sleep checks in afresh.
    ASSERT_NO_FATAL_FAILURE(goToSleep());
    ASSERT_NO_FATAL_FAILURE(wakeUp());
    ASSERT_NO_FATAL_FAILURE(goToSleep());
    // One 90 s wait is open, that of the wake before this sleep. Running it empties the list, so
    // the next wake is again counted as one.
    ASSERT_NO_FATAL_FAILURE(settled());  // the first wake's 90 s, during the second sleep
    step();
    EXPECT_EQ(checkIns(watchTexts()), 0) << "the wake before the last sleep checked in";
    ASSERT_NO_FATAL_FAILURE(wakeUp());
    step();
    EXPECT_EQ(checkIns(watchTexts()), 0);
    ASSERT_NO_FATAL_FAILURE(settled());
    const std::vector<nlohmann::json> afterSettling = watchTexts();
    ASSERT_EQ(checkIns(afterSettling), 1);
    // Its marks were cleared: the check-in goes out although the last one is under a minute old.
    EXPECT_EQ(afterSettling.front().at("boxes").size(), 1u);
}

TEST_F(RemoteGatewayWatchTest, APausePostTheRelayNeverAnswersCountsAsDoneAtItsTimeLimit) {
    std::atomic<int> posted{0};
    // Counts the posts to the relay's watch and never calls back, as if the relay had taken the
    // request and gone quiet.
    transport = [&](std::vector<PushNotifier::Request> requests, PushNotifier::Answered) {
        for (const PushNotifier::Request& request : requests)
            if (request.url.ends_with("/watch")) ++posted;
    };
    armed();
    auto done = std::make_shared<std::atomic<bool>>(false);
    gateway->handleSleep(true, [done] { *done = true; });
    ASSERT_TRUE(waitFor([&] { return posted.load() == 1; }, 20));
    // The post is out and the queue has been emptied, and still the sleep is not let go: it waits
    // for the answer or the limit.
    gateway->state();
    EXPECT_FALSE(done->load());
    // Runs the limit's timer. Without one, a relay that never answers would hold up the machine's
    // stop.
    runLater();
    EXPECT_TRUE(waitFor([&] { return done->load(); }, 30));
}

TEST_F(RemoteGatewayWatchTest, ACheckInUnansweredForTwoAndAHalfMinutesDropsTheSessionAndTheNextChecksInAfresh) {
    FakeRelayProcess& r = unanswered();
    ASSERT_FALSE(HasFailure());
    // Moves only the uptime, by exactly the limit, so reaching it is enough. The session still
    // answers pings, and only the missing check-in answer ends it.
    uptime = uptime.load() + Watchdog::answerLimit;
    step();
    std::optional<nlohmann::json> closed = r.event("closed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value("code", 0), 1001);
    // The gateway's other clock, for the 2 s until the next attempt at the relay.
    now = now.load() + 2s;
    step();
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(waitFor([&] { return gateway->state().relay; }, 20));
    step();
    // The check-in goes out at once although little time has passed since the last, because that
    // one belonged to the session that was dropped.
    EXPECT_TRUE(sent(r, "boxes"));
}

TEST_F(RemoteGatewayWatchTest, ASessionThatDropsAndComesBackChecksInAtOnceAndOnlyItsOwnCheckInCountsTowardsTheLimit) {
    FakeRelayProcess& r = unanswered();
    ASSERT_FALSE(HasFailure());
    // An ordinary drop half a minute later, well within the gap between two check-ins.
    uptime = uptime.load() + 30;
    ASSERT_TRUE(r.command("drop " + RemoteIdentity::macID()));
    // relayOpen and not relay: what counts is that the old connection is gone, so that the next
    // step opens a new one.
    ASSERT_TRUE(waitFor([&] { return !gateway->state().relayOpen; }, 20));
    now = now.load() + 2s;
    step();
    ASSERT_TRUE(r.event("listen"));
    // The new session's first pong checks in, before any step.
    EXPECT_TRUE(sent(r, "boxes"));
    // The first session's check-in went unanswered 150 s ago, the new one's 120 s ago.
    uptime = uptime.load() + Watchdog::answerLimit - 30;
    step();
    // The session still serves: the relay's watchBack is acknowledged on it.
    const std::int64_t since = static_cast<std::int64_t>(Clock::secondsSince1970(Clock::now()) * 1000 - 600'000);
    ASSERT_TRUE(r.command("watchBack " + RemoteIdentity::macID() + " " + std::to_string(since) + " tok-stranger"));
    EXPECT_TRUE(sent(r, "told"));
}

TEST_F(RemoteGatewayWatchTest, TheRelaysWatchBackIsToldToTheWatcherAndSettledDevicesAreAcknowledgedOnTheSession) {
    FakeRelayProcess& r = armed();
    const double since = Clock::secondsSince1970(Clock::now()) * 1000 - 600'000;
    ASSERT_TRUE(r.command("watchBack " + RemoteIdentity::macID() + " " +
                          std::to_string(static_cast<std::int64_t>(since)) + " tok-watching tok-stranger"));
    // A device that no longer watches is settled at once; the watcher once its notice is out.
    std::optional<nlohmann::json> settled = sent(r, "told");
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->at("watch").at("told").at("devices"), nlohmann::json::array({"tok-stranger"}));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(watchMutex);
        return backPosts.size() == 1;
    }, 20));
    PushNotifier::Posted done;
    {
        std::lock_guard lock(watchMutex);
        // Copied out under the lock and called without it. What the completion sets off may ask
        // for the registrations, which take the same mutex.
        done = backPosts.front();
    }
    // The first list names the tokens that were reached. Only with this does the gateway tell the
    // relay that the watcher is settled.
    done({"tok-watching"}, {});
    std::optional<nlohmann::json> told = sent(r, "told");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->at("watch").at("told").at("devices"), nlohmann::json::array({"tok-watching"}));
}

}  // namespace
}  // namespace remoteGatewayTest
