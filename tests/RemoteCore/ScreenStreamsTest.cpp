/*
 * Tests how a MacPeer shares a Mac's screen, over real loopback sockets and a real encrypted link
 * inside one process. openScreen first probes the Mac; a yes gives a local port, and a viewer that
 * connects there gets a stream with a session of its own. The Screens fixture joins the peer to a
 * TestMac through an in-memory registry, while Viewer plays the client. Work handed to the peer's
 * main queue runs only when a test calls runPending or until, and its timers fire only in
 * clock->advance. So a test waits for a visible effect, such as a message the Mac heard, before it
 * moves time.
 */
#include "PeerRig.hpp"

#include "Platform/Discovery.hpp"
#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace screenStreamsTest {
namespace {

using namespace peerRig;
using Remote::MacPeer;
using RemoteScreen::Refusal;
using namespace std::chrono_literals;

// Takes the port in host byte order; connect and bind expect the port and address in network
// order, hence htons and htonl.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
}

// A screen viewer: a plain loopback connection to the listener's port.
class Viewer {
public:
    // A successful connect only says the kernel completed the connection to a listening socket,
    // not that the peer has taken it up. Tests therefore also wait for the Mac to hear the
    // viewer's "screen.open".
    explicit Viewer(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at = loopback(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~Viewer() { close(); }
    bool connected() const { return connected_; }
    // Can be called twice: with fd_ back at -1 the destructor does not close a descriptor number
    // that the process may have given to something else since.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Writes `bytes` while reading what comes back; the bytes read.
    std::string exchange(const std::string& bytes) {
        std::string back;
        std::size_t sent = 0;
        const auto end = std::chrono::steady_clock::now() + 120s;
        // Reads and writes take turns because the Mac echoes everything: sending 64 MiB first
        // would leave the echo piling up behind a viewer that does not read, and the peer ends
        // such a stream. On a timeout or a closed connection the result is short, so the caller's
        // comparison fails.
        while (back.size() < bytes.size() && std::chrono::steady_clock::now() < end) {
            // Asks for POLLOUT only while bytes are left to send; a writable socket would
            // otherwise wake poll at once, over and over, while the last echoes are awaited.
            pollfd p{fd_, short(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            // Reads take more at a time than writes give, as a viewer that keeps up does.
            if (p.revents & POLLIN) {
                std::string buffer(1 << 20, '\0');
                ssize_t got = ::read(fd_, buffer.data(), buffer.size());
                if (got <= 0) break;
                back.append(buffer.data(), static_cast<std::size_t>(got));
            }
            if ((p.revents & POLLOUT) && sent < bytes.size()) {
                ssize_t put = ::write(fd_, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1 << 16));
                if (put > 0) sent += static_cast<std::size_t>(put);
            }
        }
        return back;
    }
    // True once the other side has closed (end of data or a reset), reading whatever still comes.
    bool ended(std::chrono::seconds deadline = 60s) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buffer[65536];
            ssize_t got = ::read(fd_, buffer, sizeof buffer);
            // 0 is an orderly end and -1 a reset; which one comes can depend on whether unread
            // data was left, so both count as closed.
            if (got <= 0) return true;
            received_ += static_cast<std::size_t>(got);
        }
        return false;
    }
    // Counts what ended() read; bytes taken by exchange() are not in it.
    std::size_t received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::size_t received_ = 0;
};

// True while something listens on the loopback port: a bind to it is refused. Unlike a viewer's
// connection, asking this does not use the listener (a viewer starts its idle minute again).
bool listening(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at = loopback(port);
    // errno is read in the same expression as the bind, before close can overwrite it. Other bind
    // failures do not count as listening.
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return taken;
}

// What openScreen's callback reported. `given` tells a callback that has not run from one that
// has, since port and refusal are empty in both a fresh Answer and a faulty one.
struct Answer {
    bool given = false;
    std::optional<std::uint16_t> port;
    std::optional<Refusal> refusal;
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // Probes and viewers' streams both arrive as "screen.open", so this one answer accepts
        // both; TestMac fills in the session of each request.
        mac.answer("screen.open", {RemotePayload::bare("screen.opened")});
        announced = registry->publish("Studio", Remote::LinkFlavor::main.bonjourType, mac.port(), {{"id", "mac-id"}});
    }
    // Runs while the fixture's members are still alive, so work that the disconnect left on the
    // main queue can still use them. A test may have no peer at this point.
    void TearDown() override {
        if (peer) peer->disconnect();
        peer.reset();
        main.runPending();
    }

    // Returns once the link is up. The Mac admits the peer because `viewer` is the key it was
    // built with. The wait uses EXPECT_TRUE since ASSERT_TRUE cannot be used in a function that
    // returns a value.
    MacPeer& connectedPeer(std::optional<std::uint32_t> viewerUid = std::nullopt) {
        MacPeer::Surroundings around;
        around.main = main.queue();
        around.scheduler = clock;
        around.discovery = registry;
        around.viewerUid = viewerUid;
        peer = MacPeer::make(MacPeer::Paired{"mac-id", "Studio", mac.publicKey()}, std::nullopt, viewer, "Laptop",
                             Remote::LinkFlavor::main, around);
        peer->screenEnded = [this] { ++ended; };
        peer->connect();
        EXPECT_TRUE(main.until([&] { return peer->state().kind == MacPeer::State::Kind::connected; }));
        return *peer;
    }

    // Starts a probe and returns without waiting. The callback may run before openScreen returns,
    // or long after the test has moved on, so it shares ownership of the Answer.
    std::shared_ptr<Answer> open(MacPeer& p) {
        auto answer = std::make_shared<Answer>();
        p.openScreen([answer](std::optional<std::uint16_t> port, std::optional<Refusal> refusal) {
            EXPECT_FALSE(answer->given) << "answered twice";
            *answer = Answer{true, port, refusal};
        });
        return answer;
    }

    // Sessions of the messages with this op, in the order the Mac heard them. After one probe and
    // one viewer, entry 0 of "screen.open" is the probe and entry 1 the viewer's stream.
    std::vector<std::string> sessions(const std::string& op) {
        std::vector<std::string> out;
        for (const TestMac::Heard& h : mac.heard())
            if (h.op == op && h.session) out.push_back(*h.session);
        return out;
    }

    // Declared first so that it is destroyed last: the function queue() returns holds a plain
    // pointer to it, and the peer and its threads may use that until they are gone.
    ManualQueue main;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    Crypto::X25519Key viewer = Crypto::X25519Key::generate();
    TestMac mac{"Studio", viewer.publicKey()};
    std::unique_ptr<Discovery::Handle> announced;
    std::shared_ptr<MacPeer> peer;
    int ended = 0;
};

TEST_F(Screens, ProbeAnswersFollowTheMacsWord) {
    MacPeer& p = connectedPeer();
    struct Case {
        Term::TermMessage reply;
        std::optional<Refusal> refusal;
    } cases[] = {
        {[] { auto m = RemotePayload::bare("screen.closed"); m.error = "busy"; return m; }(), Refusal::busy},
        {[] { auto m = RemotePayload::bare("screen.closed"); m.error = "sharing-off"; return m; }(), Refusal::sharingOff},
        {[] { auto m = RemotePayload::bare("screen.closed"); m.error = "later"; return m; }(), Refusal::unknown},
        {RemotePayload::bare("screen.closed"), Refusal::unknown},
    };
    // Each probe is answered before the next starts, because a new probe would itself end the
    // waiting one as unknown.
    for (const Case& c : cases) {
        mac.answer("screen.open", {c.reply});
        auto answer = open(p);
        ASSERT_TRUE(main.until([&] { return answer->given; }));
        EXPECT_FALSE(answer->port);
        EXPECT_EQ(answer->refusal, c.refusal) << c.reply.error.value_or("(none)");
    }
    // An error while a probe waits ends it as unknown, and is no notice.
    mac.answer("screen.open", {});
    // The Mac now stays silent. Four cases went before, so this probe is the fifth "screen.open"
    // it hears.
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 5; }));
    mac.sendToAll(RemotePayload::bare("error"));
    ASSERT_TRUE(main.until([&] { return answer->given; }));
    EXPECT_EQ(answer->refusal, Refusal::unknown);
    EXPECT_FALSE(p.notice());
    // No answer at all: unknown after 15 s, and a late answer is ignored.
    answer = open(p);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 6; }));
    // The manual clock stands still while the test waits for the Mac, so the whole 15 s remain:
    // 14999 ms leaves the timer pending and 1 ms more reaches it exactly.
    clock->advance(14999ms);
    main.runPending();
    EXPECT_FALSE(answer->given);
    clock->advance(1ms);
    ASSERT_TRUE(main.until([&] { return answer->given; }));
    EXPECT_EQ(answer->refusal, Refusal::unknown);
}

TEST_F(Screens, NotConnectedOrReplacedProbesAreUnknownAtOnce) {
    MacPeer::Surroundings around;
    around.main = main.queue();
    around.scheduler = clock;
    peer = MacPeer::make(MacPeer::Paired{"mac-id", "Studio", mac.publicKey()}, std::nullopt, viewer, "Laptop",
                         Remote::LinkFlavor::main, around);
    // This peer was never told to connect, and the checks below run nothing on the main queue: the
    // refusal must come from within openScreen itself.
    auto early = open(*peer);
    EXPECT_TRUE(early->given);
    EXPECT_EQ(early->refusal, Refusal::unknown);
    peer.reset();

    MacPeer& p = connectedPeer();
    mac.answer("screen.open", {});
    auto first = open(p);
    auto second = open(p);
    // The second openScreen call has to end the first probe before it returns; again no queued
    // work has run in between.
    EXPECT_TRUE(first->given);
    EXPECT_EQ(first->refusal, Refusal::unknown);
    EXPECT_FALSE(second->given);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 2; }));
    // The Mac's answer to the first probe is ignored; the second gets its own.
    auto opened = RemotePayload::bare("screen.opened", sessions("screen.open")[0]);
    mac.sendToAll(opened);
    opened.session = sessions("screen.open")[1];
    mac.sendToAll(opened);
    ASSERT_TRUE(main.until([&] { return second->given; }));
    EXPECT_TRUE(second->port);
}

TEST_F(Screens, ViewerBytesGoThroughTheMacAndBackByteExactOnStreamsOfTheirOwn) {
    MacPeer& p = connectedPeer();
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given; }));
    ASSERT_TRUE(answer->port) << (answer->refusal ? RemoteScreen::rawValue(*answer->refusal) : "");
    EXPECT_TRUE(p.screenActive());
    // A second successful probe reuses the listener.
    auto again = open(p);
    ASSERT_TRUE(main.until([&] { return again->given; }));
    EXPECT_EQ(again->port, answer->port);

    std::string bytes(64u << 20, '\0');
    // The byte comes from bits 13 to 20 of the product: i = 0 gives 0, i = 1 gives 0xBB. The
    // pattern repeats only every 2 MiB, so a 64 KiB or 1 MiB piece that is lost or swapped with
    // its neighbour shows up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    Viewer one(*answer->port);
    Viewer two(*answer->port);
    ASSERT_TRUE(one.connected() && two.connected());
    // Two probes and two viewers make four. The viewers' streams are thus the entries from index 2
    // on, in either order.
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 4; }));
    main.runPending();
    // exchange() keeps the test's thread busy, so nothing on the main queue runs meanwhile: the
    // bytes have to flow both ways without the peer's main thread.
    EXPECT_EQ(one.exchange(bytes), bytes);
    EXPECT_EQ(two.exchange("second viewer"), "second viewer");
    std::vector<std::string> streams = sessions("screen.open");
    std::vector<std::string> opened(streams.begin() + 2, streams.end());
    EXPECT_NE(opened[0], opened[1]);
    for (const std::string& id : opened) EXPECT_TRUE(RemoteScreen::isStreamID(id) && id.size() == 15) << id;

    // Viewers that leave: "screen.close" for each, and the listener goes 60 s after the last.
    one.close();
    ASSERT_TRUE(main.until([&] { return sessions("screen.close").size() == 1; }));
    main.runPending();
    clock->advance(60s);
    main.runPending();
    EXPECT_EQ(ended, 0) << "the idle timer runs only once no stream is left";
    two.close();
    ASSERT_TRUE(main.until([&] { return sessions("screen.close").size() == 2; }));
    // The Mac hearing the close does not prove that the peer has set its idle timer yet. Moving
    // the clock too early would leave the timer due 60 s after the new time, and the advance below
    // would miss it.
    ASSERT_TRUE(main.until([&] { return clock->pendingAt(60s) > 0; }));
    const std::vector<std::string> closed = sessions("screen.close");
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), std::set<std::string>(closed.begin(), closed.end()));
    clock->advance(60s);
    ASSERT_TRUE(main.until([&] { return ended == 1; }));
    EXPECT_FALSE(p.screenActive());
    // screenEnded may be reported before the socket is really gone, so the connection is tried
    // again until it is refused.
    EXPECT_TRUE(main.until([&] { return !Viewer(*answer->port).connected(); }));  // the listener goes
    clock->advance(1h);
    main.runPending();
    EXPECT_EQ(ended, 1);
}

TEST_F(Screens, AListenerNobodyUsesClosesAfterAMinute) {
    MacPeer& p = connectedPeer();
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given && answer->port; }));
    clock->advance(59s);
    main.runPending();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(listening(*answer->port));
    // 59 s and 1 s make the full minute. No viewer ever connected, so no leftover connection can
    // keep the port taken in the bind check below.
    clock->advance(1s);
    ASSERT_TRUE(main.until([&] { return ended == 1; }));
    EXPECT_FALSE(p.screenActive());
    EXPECT_TRUE(main.until([&] { return !listening(*answer->port); }));
}

TEST_F(Screens, ALinkDropClosesTheViewersWithoutTellingTheMac) {
    MacPeer& p = connectedPeer();
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given && answer->port; }));
    Viewer watching(*answer->port);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 2; }));
    // The echo proves the stream carried data before the drop, so the end seen below comes from
    // the lost link.
    EXPECT_EQ(watching.exchange("hello"), "hello");
    mac.dropAll();
    ASSERT_TRUE(main.until([&] { return p.state().kind != MacPeer::State::Kind::connected; }));
    EXPECT_TRUE(watching.ended());
    EXPECT_FALSE(p.screenActive());
    clock->advance(60s);
    main.runPending();
    // The drop already cleared the screen, so no idle timer may be left to report an end a minute
    // later.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(sessions("screen.close").empty());
}

TEST_F(Screens, TheMacEndingAStreamClosesItsViewer) {
    MacPeer& p = connectedPeer();
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given && answer->port; }));
    Viewer watching(*answer->port);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 2; }));
    // Entry 1 is the viewer's stream; entry 0 belongs to the probe, which is already answered.
    mac.sendToAll(RemotePayload::bare("screen.closed", sessions("screen.open")[1]));
    // With its only stream gone the listener is idle again, so its minute starts anew. The Mac
    // ended this stream itself and must get no "screen.close" in return.
    ASSERT_TRUE(main.until([&] { return clock->pendingAt(60s) > 0; }));
    EXPECT_TRUE(watching.ended());
    EXPECT_TRUE(sessions("screen.close").empty());
}

// Another local user's connection to the listener gets nothing: here this process's own viewer
// is taken for someone else's by naming another user as the one whose viewers are admitted.
TEST_F(Screens, AViewerOfAnotherUserIsClosedWithoutAByte) {
    MacPeer& p = connectedPeer(::getuid() + 1);
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given && answer->port; }));
    Viewer stranger(*answer->port);
    // The connect still succeeds, since the kernel completes it before the peer can check whose
    // connection it is.
    ASSERT_TRUE(stranger.connected());
    EXPECT_TRUE(stranger.ended());
    EXPECT_EQ(stranger.received(), 0u);
    main.runPending();
    EXPECT_EQ(sessions("screen.open").size(), 1u);  // the probe only
}

// A viewer that stops reading while the Mac keeps sending: at most 32 MiB wait for it, then its
// stream ends as if the viewer had gone, and the Mac is told.
TEST_F(Screens, AViewerThatStopsReadingEndsItsStreamInsteadOfPilingUp) {
    // Set before the viewer arrives, because TestMac reads it when it hears "screen.open". Its
    // probe sessions are exempt, so only the viewer's stream is flooded.
    mac.flood(256u << 20);
    MacPeer& p = connectedPeer();
    auto answer = open(p);
    ASSERT_TRUE(main.until([&] { return answer->given && answer->port; }));
    Viewer idle(*answer->port);
    ASSERT_TRUE(main.until([&] { return sessions("screen.open").size() == 2; }));
    const std::string stream = sessions("screen.open")[1];
    ASSERT_TRUE(main.until([&] { return sessions("screen.close").size() == 1; }, 120s));
    EXPECT_EQ(sessions("screen.close")[0], stream);
    EXPECT_TRUE(idle.ended());
    // Nothing was read until the stream had ended, so this counts only what had already been
    // passed to the socket. The bound is loose to leave room for kernel buffers, yet far below the
    // 256 MiB sent.
    EXPECT_LT(idle.received(), 64u << 20);
    // One stalled viewer costs its own stream, not the link that everything else shares.
    EXPECT_EQ(p.state().kind, MacPeer::State::Kind::connected);
}

}  // namespace
}  // namespace screenStreamsTest
