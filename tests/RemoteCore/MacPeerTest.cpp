/*
 * Drives a MacPeer through search, direct TCP, relay fallback, handshake, polling and retry
 * against a test Mac and a relay that reports the Mac offline. The fixture passes its own task
 * queue, clock, discovery registry and environment into the peer, so a test decides when queued
 * work runs and when a timer falls due. The usual course is to announce a Mac, make the peer,
 * connect, then run the queue until a state is reached. After moving the clock, the queue has to
 * run before its effects can be checked.
 */
#include "PeerRig.hpp"

#include "Platform/Discovery.hpp"
#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <gtest/gtest.h>

namespace macPeerTest {
namespace {

using namespace peerRig;
using Remote::MacPeer;
using namespace std::chrono_literals;
using Kind = MacPeer::State::Kind;

class MacPeerLink : public ::testing::Test {
protected:
    void SetUp() override {
        // The relay base is shared by the whole process, so the value found here is kept for
        // TearDown. Pointing it at the fixture's relay keeps fallback attempts on the test's own
        // server.
        savedBase = Remote::VantorRelayURL::base();
        ASSERT_TRUE(Remote::VantorRelayURL::setBase(relay.base()));
    }
    void TearDown() override {
        // Order matters: the peer is disconnected and released first, then the work it left on the
        // queue runs while the fixture's members still exist, and the base is put back last. The
        // null check covers a test that ended before makePeer.
        if (peer) peer->disconnect();
        peer.reset();
        main.runPending();
        Remote::VantorRelayURL::setBase(savedBase);
    }

    // A peer of the Mac with id `macID`, as the owner makes it; it has not connected yet.
    MacPeer& makePeer(TestMac& mac, std::optional<std::string> code = std::nullopt, std::string macID = "mac-id",
                      Remote::LinkFlavor flavor = Remote::LinkFlavor::main) {
        MacPeer::Surroundings around;
        around.main = main.queue();
        around.scheduler = clock;
        around.discovery = registry;
        // Looks the name up at the moment the peer asks, and tells an unset variable (nullopt)
        // from one that is set.
        around.environment = [this](const std::string& name) -> std::optional<std::string> {
            auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        };
        around.handshakeDeadline = handshakeDeadline;
        // Replaces the fixture's one peer, so a reference returned by an earlier call must not be
        // used any more. The paired key is the test Mac's real public key, even in tests that
        // announce another port.
        peer = MacPeer::make(MacPeer::Paired{std::move(macID), "Studio", mac.publicKey()}, std::move(code), viewer,
                             "Laptop", std::move(flavor), around);
        // Both hooks are set before the caller can connect, so states and renames hold the peer's
        // reports from its first attempt on.
        peer->changed = [this] { states.push_back(peer->state()); };
        peer->renamed = [this](const MacPeer::Paired& p) { renames.push_back(p.macName); };
        return *peer;
    }

    // Publishes under the main flavour's service type, with the id in the record that the peer
    // compares with its paired macID. Callers keep the returned handle in a local while the Mac is
    // meant to be found.
    std::unique_ptr<Discovery::Handle> announce(TestMac& mac, const std::string& id) {
        return registry->publish("Studio", Remote::LinkFlavor::main.bonjourType, mac.port(), {{"id", id}});
    }

    // Waits by running the queue, so passing through the state is enough only if the condition is
    // checked while it lasts; the peer may move on afterwards.
    bool reaches(Kind kind) {
        return main.until([&] { return peer->state().kind == kind; });
    }

    ManualQueue main;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    Crypto::X25519Key viewer = Crypto::X25519Key::generate();
    std::map<std::string, std::string> environment;
    // Copied into the peer by makePeer, so a test that wants another deadline has to set it before
    // that call.
    std::chrono::milliseconds handshakeDeadline{15'000};
    OfflineRelay relay;
    std::string savedBase;
    std::shared_ptr<MacPeer> peer;
    // Every state reported through changed, in order, so a test can check for a state that was
    // passed through on the way to the final one.
    std::vector<MacPeer::State> states;
    std::vector<std::string> renames;
};

TEST_F(MacPeerLink, FoundNearbyConnectsOverTcpAndAsksForStatusEveryThreeSeconds) {
    TestMac mac("Studio", viewer.publicKey());
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac);
    p.connect();
    ASSERT_TRUE(reaches(Kind::connected));
    EXPECT_FALSE(p.viaRelay());
    EXPECT_TRUE(main.until([&] { return mac.count("vantor.status") == 1; }));
    // The fallback never fires once the Mac was found, and the poll asks again at 3, 6 and 9 s.
    for (int second = 1; second <= 9; ++second) {
        clock->advance(1s);
        main.runPending();
        if (second % 3 == 0) {
            // One request comes with the connection and one more with each full 3 seconds, so the
            // count is 2, 3 and 4 at seconds 3, 6 and 9.
            ASSERT_TRUE(main.until([&] { return mac.count("vantor.status") == 1u + second / 3; })) << second;
        }
    }
    EXPECT_TRUE(relay.requests().empty());
    EXPECT_EQ(mac.connections(), 1u);
    // A second connect while connected only keeps the link wanted.
    p.connect();
    main.runPending();
    EXPECT_EQ(p.state().kind, Kind::connected);
}

TEST_F(MacPeerLink, NothingFoundTakesTheRelayAtTwoAndAHalfSecondsAndRetriesFiveSecondsAfterItFails) {
    TestMac mac("Studio", viewer.publicKey());
    MacPeer& p = makePeer(mac);
    p.connect();
    main.runPending();
    EXPECT_EQ(p.state().kind, Kind::searching);
    // Stops one millisecond short of the 2500 ms fallback, so the next 1 ms step pins down the
    // exact moment. The retry is bracketed the same way below, with 4999 ms and 1 ms.
    clock->advance(2499ms);
    main.runPending();
    EXPECT_TRUE(relay.requests().empty());
    clock->advance(1ms);
    ASSERT_TRUE(main.until([&] { return p.state() == MacPeer::State::failed("Mac offline"); }));
    EXPECT_TRUE(p.viaRelay());
    ASSERT_EQ(relay.requests().size(), 1u);
    EXPECT_EQ(relay.requests()[0], "GET /api/vantor-relay/v1/mac-id/connect HTTP/1.1");
    // Announced now: the retry at 5 s finds it nearby.
    auto announced = announce(mac, "mac-id");
    clock->advance(4999ms);
    main.runPending();
    EXPECT_EQ(p.state(), MacPeer::State::failed("Mac offline"));
    clock->advance(1ms);
    ASSERT_TRUE(reaches(Kind::connected));
    EXPECT_FALSE(p.viaRelay());
}

TEST_F(MacPeerLink, OnlyTheExactIdAndTheExactRelayWordCount) {
    struct Case {
        const char* what;
        std::optional<std::string> relayVariable;
        std::string announcedID;
        // True when the attempt should end at the relay. Whether time must pass first depends on
        // relayVariable too: the first case goes there without the clock moving, the third after
        // 2500 ms of fruitless search.
        bool relayAtOnce;
    } cases[] = {
        {"TAVRIN_PEER_RELAY=1 skips the search", "1", "mac-id", true},
        {"TAVRIN_PEER_RELAY=true does not", "true", "mac-id", false},
        {"an id in other letter case does not match", std::nullopt, "MAC-ID", true},
    };
    for (const Case& c : cases) {
        TestMac mac("Studio", viewer.publicKey());
        auto announced = announce(mac, c.announcedID);
        environment.clear();
        if (c.relayVariable) environment["TAVRIN_PEER_RELAY"] = *c.relayVariable;
        // The relay is shared by the three cases and its request list keeps growing, so each case
        // counts from where the previous one stopped.
        const std::size_t before = relay.requests().size();
        MacPeer& p = makePeer(mac);
        p.connect();
        if (c.relayAtOnce && c.relayVariable) {
            // At once, before any time passes.
            EXPECT_TRUE(main.until([&] { return p.state().kind == Kind::failed; })) << c.what;
        } else if (c.relayAtOnce) {
            clock->advance(2500ms);
            EXPECT_TRUE(main.until([&] { return p.state().kind == Kind::failed; })) << c.what;
        } else {
            EXPECT_TRUE(reaches(Kind::connected)) << c.what;
        }
        EXPECT_EQ(relay.requests().size(), before + (c.relayAtOnce ? 1 : 0)) << c.what;
        EXPECT_EQ(mac.connections(), c.relayAtOnce ? 0u : 1u) << c.what;
        // Each case disposes of its peer and runs what is still queued, so that a late event
        // cannot count towards the next case.
        p.disconnect();
        peer.reset();
        main.runPending();
    }
}

TEST_F(MacPeerLink, ARefusedPairingCodeIsRejectedForGood) {
    // Unlike in most tests here, this Mac is not given the viewer's key, so the pairing code is
    // all the peer has to get in with.
    TestMac mac("Studio");
    mac.acceptCode("right");
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac, std::string("wrong"));
    p.connect();
    ASSERT_TRUE(reaches(Kind::rejected));
    // Far beyond the 5 second retry. The unchanged connection count and the absence of timers in
    // the next hour show that rejection, unlike a failure, ends the attempts.
    clock->advance(60s);
    main.runPending();
    EXPECT_EQ(p.state().kind, Kind::rejected);
    EXPECT_EQ(mac.connections(), 1u);
    EXPECT_EQ(clock->pendingWithin(1h), 0u);
}

TEST_F(MacPeerLink, AnAcceptedCodeIsPresentedOnceAndTheMacsNewNameTakenOnce) {
    // The Mac's name differs from the paired "Studio", which is what triggers the rename. It also
    // knows the viewer's key, so the second handshake can succeed without a code.
    TestMac mac("Studio Pro", viewer.publicKey());
    mac.acceptCode("right");
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac, std::string("right"));
    p.connect();
    ASSERT_TRUE(reaches(Kind::connected));
    EXPECT_EQ(p.paired().macName, "Studio Pro");
    EXPECT_EQ(renames, std::vector<std::string>{"Studio Pro"});
    // The code is gone after the first handshake: a drop now retries instead of giving up, and the
    // same name again renames nothing.
    mac.dropAll();
    ASSERT_TRUE(main.until([&] { return p.state().kind != Kind::connected; }));
    EXPECT_EQ(p.state().kind, Kind::searching);
    clock->advance(5s);
    ASSERT_TRUE(reaches(Kind::connected));
    EXPECT_TRUE(main.until([&] { return mac.handshakes() == 2u; }));
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(MacPeerLink, ASilentMacFailsTheHandshakeAtItsDeadline) {
    handshakeDeadline = 300ms;
    // Port 0 lets the system choose a free port. The system completes TCP connects to a listening
    // socket by itself, so the peer gets as far as its handshake and then hears nothing.
    Remote::TcpListener silent("127.0.0.1", 0);
    TestMac mac("Studio", viewer.publicKey());  // for its key only
    auto announced = registry->publish("Studio", Remote::LinkFlavor::main.bonjourType, silent.port(), {{"id", "mac-id"}});
    MacPeer& p = makePeer(mac);
    p.connect();
    // The manual clock is not advanced before this wait; the shortened 300 ms deadline has to
    // expire without it.
    ASSERT_TRUE(main.until([&] { return p.state().kind == Kind::failed; }));
    EXPECT_EQ(p.state(), MacPeer::State::failed("handshake: timed out"));
    EXPECT_EQ(clock->pendingAt(5s), 1u);  // the retry
}

TEST_F(MacPeerLink, RequestsBecomeNoticesFollowedByAStatusRequest) {
    TestMac mac("Studio", viewer.publicKey());
    mac.answer("vantor.quit", {RemotePayload::message("vantor.quit", RemoteResult{true, "Quit Safari", {}, {}, {}, {}})});
    // A reply without data clears the notice that quit left behind, which is what the wait after
    // stop looks for.
    mac.answer("vantor.stop", {RemotePayload::bare("vantor.stop")});  // no data: the notice goes
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac);
    p.connect();
    ASSERT_TRUE(reaches(Kind::connected));
    ASSERT_TRUE(main.until([&] { return mac.count("vantor.status") == 1; }));

    RemoteApp app;
    app.name = "Safari";
    app.bundlePath = "/opt/safari";
    app.pid = 42;
    p.quit(app, true);
    ASSERT_TRUE(main.until([&] { return p.notice().has_value(); }));
    EXPECT_EQ(p.notice()->message, "Quit Safari");
    // Each request is followed by a fresh status request without the clock moving: the count goes
    // from 1 to 2 after quit and to 3 after stop.
    EXPECT_TRUE(main.until([&] { return mac.count("vantor.status") == 2; }));

    p.stop(RemoteTask{7, "claude", 0, 0});
    ASSERT_TRUE(main.until([&] { return !p.notice().has_value(); }));
    EXPECT_TRUE(main.until([&] { return mac.count("vantor.status") == 3; }));

    // An error from the Mac is the notice, "error" when it says nothing.
    Term::TermMessage error = RemotePayload::bare("error");
    // The stop reply has already cleared the notice, so the one awaited next must come from this
    // error.
    mac.sendToAll(error);
    ASSERT_TRUE(main.until([&] { return p.notice().has_value(); }));
    EXPECT_FALSE(p.notice()->ok);
    EXPECT_EQ(p.notice()->message, "error");
}

TEST_F(MacPeerLink, TheNotchFlavourAsksForNoStatus) {
    TestMac mac("Studio", viewer.publicKey());
    // Published directly because announce uses the main flavour's service type, under which a
    // notch peer would not be looking.
    auto announced = registry->publish("Studio", Remote::LinkFlavor::notch.bonjourType, mac.port(), {{"id", "mac-id"}});
    MacPeer& p = makePeer(mac, std::nullopt, "mac-id", Remote::LinkFlavor::notch);
    p.connect();
    // The test Mac speaks the main flavour's prologue: the handshake cannot complete, which is
    // enough to see that no poll was set up before or after.
    ASSERT_TRUE(main.until([&] { return mac.connections() == 1u && p.state().kind != Kind::connecting; }));
    EXPECT_NE(p.state().kind, Kind::connected);
    EXPECT_EQ(clock->pendingAt(3s), 0u);
    EXPECT_EQ(mac.count("vantor.status"), 0u);
}

TEST_F(MacPeerLink, DisconnectSettlesOnSearchingWithoutRetry) {
    TestMac mac("Studio", viewer.publicKey());
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac);
    p.connect();
    ASSERT_TRUE(reaches(Kind::connected));
    p.disconnect();
    ASSERT_TRUE(reaches(Kind::searching));
    // An hour covers both the 5 second retry and the 3 second poll, so a timer left behind by
    // disconnect would show as a second connection or another state.
    clock->advance(1h);
    main.runPending();
    EXPECT_EQ(p.state().kind, Kind::searching);
    EXPECT_EQ(mac.connections(), 1u);
}

// The closed event of a channel dropped by disconnect arrives after a new connect has begun: it
// belongs to the old channel and must neither reset the new attempt nor schedule a retry.
TEST_F(MacPeerLink, ALateCloseOfAReplacedChannelIsIgnored) {
    TestMac mac("Studio", viewer.publicKey());
    auto announced = announce(mac, "mac-id");
    MacPeer& p = makePeer(mac);
    p.connect();
    ASSERT_TRUE(reaches(Kind::connected));
    // Waiting for the first status request fixes the count at 1 before the channel is dropped,
    // which the totals of 2 and 3 at the end rely on.
    ASSERT_TRUE(main.until([&] { return mac.count("vantor.status") == 1u; }));
    p.disconnect();
    p.connect();
    // The old channel's closed event and the new search's find, both waiting for this thread.
    ASSERT_TRUE(main.untilWaiting(2));
    // Disconnect itself reports searching, so earlier states are discarded; from here on a
    // searching state would mean that the old close reset the new attempt.
    states.clear();
    ASSERT_TRUE(reaches(Kind::connected));
    for (const MacPeer::State& s : states) EXPECT_NE(s.kind, Kind::searching) << "the old close was taken for the new";
    EXPECT_EQ(clock->pendingAt(5s), 0u) << "a retry was scheduled for a channel that is gone";
    EXPECT_EQ(clock->pendingAt(3s), 1u);  // the new channel's status poll
    // Each channel asked once on its handshake; the poll asks the new one.
    EXPECT_TRUE(main.until([&] { return mac.handshakes() == 2u && mac.count("vantor.status") == 2u; }));
    clock->advance(3s);
    EXPECT_TRUE(main.until([&] { return mac.count("vantor.status") == 3u; }));
}

TEST_F(MacPeerLink, PairedRecordsAreJsonWithTheKeyInBase64) {
    MacPeer::Paired paired{"id-1", "Studio", std::string(32, '\x01')};
    std::optional<std::string> json = Json::toJson(paired, Json::Form::wire);
    ASSERT_TRUE(json);
    // The stored key uses plain base64 with padding, unlike the key in a pairing link: three 0x01
    // bytes give "AQEB", and the two left over from 32 give "AQE=".
    EXPECT_EQ(*json, R"({"macID":"id-1","macName":"Studio","macKey":"AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE="})");
    EXPECT_EQ(Json::fromJson<MacPeer::Paired>(*json, Json::Form::wire), paired);
    // A record without macKey fails to decode instead of yielding a pairing with an empty key.
    EXPECT_FALSE(Json::fromJson<MacPeer::Paired>(R"({"macID":"id-1","macName":"Studio"})", Json::Form::wire));
}

}  // namespace
}  // namespace macPeerTest
