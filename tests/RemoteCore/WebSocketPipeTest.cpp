/*
 * Runs a WebSocketPipe against a scripted peer process and checks what each end saw. The arguments
 * given to the peer choose its behaviour, its output lines tell what reached it, and a recorder
 * collects what the pipe reported. A test starts the pair, waits for ready or for a close, and
 * then compares both sides. Peer lines are read in the order they were written, so the request
 * line comes before any message or close line.
 */
#include "RemoteCore/WebSocketPipe.hpp"

#include "LinkRecorder.hpp"
#include "ScriptPeer.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace webSocketPipeTest {
namespace {

using namespace Remote;
using namespace std::chrono_literals;

// A pipe started against a peer script, with what it reported.
struct Against {
    // The peer comes first because members are initialised in declaration order and the port is
    // asked of it. The pipe comes last, so it is destroyed before the recorder and the queue it
    // uses.
    ScriptPeer peer;
    std::uint16_t port;
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("ws-test");
    PipeRecorder seen;
    std::unique_ptr<WebSocketPipe> pipe;

    Against(const std::vector<std::string>& args, const std::string& scheme = "ws", const std::string& host = "127.0.0.1",
            const std::string& caFile = {})
        : peer("ws_peer.py", args), port(peer.port()) {
        pipe = std::make_unique<WebSocketPipe>(scheme + "://" + host + ":" + std::to_string(port) +
                                                   "/api/vantor-relay/v1/id/listen?token=t",
                                               caFile);
        pipe->start(queue, seen.onReady(), seen.onMessage(), seen.onClose());
    }
    bool ready() { return seen.waitUntil([&] { return seen.ready == 1 || !seen.closes.empty(); }) && seen.ready == 1; }
    // A wait that runs out gives "(none)", which keeps it apart from nullopt, the value for a
    // close that came without a reason.
    std::optional<std::string> firstClose() {
        seen.waitUntil([&] { return !seen.closes.empty(); });
        return seen.closes.empty() ? std::optional<std::string>("(none)") : seen.closes.front();
    }
};

TEST(WebSocketPipe, CarriesBinaryMessagesBothWaysAndTextAsItsBytes) {
    {
        Against echo({"echo"});
        ASSERT_TRUE(echo.ready());
        EXPECT_EQ(echo.peer.line(), "request /api/vantor-relay/v1/id/listen?token=t");
        echo.pipe->send(std::string("\x01\x02\x03", 3));
        EXPECT_EQ(echo.peer.line(), "message 010203");
        ASSERT_TRUE(echo.seen.waitUntil([&] { return echo.seen.messages.size() == 1; }));
        EXPECT_EQ(echo.seen.messages[0], std::string("\x01\x02\x03", 3));
    }
    // The peer sends this one unasked; a text frame must arrive through the same callback as a
    // binary one, as its plain bytes.
    Against text({"text"});
    ASSERT_TRUE(text.seen.waitUntil([&] { return text.seen.messages.size() == 1; }));
    EXPECT_EQ(text.seen.messages[0], "abc");
}

TEST(WebSocketPipe, ARefusedUpgradeClosesWithItsStatusWithoutReadingTheBody) {
    const struct {
        const char* status;
        // Status 503 is turned into words of its own, while 401 is reported by its number.
        const char* reason;
    } cases[] = {{"503", "Mac offline"}, {"401", "HTTP 401"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Against refused({"refuse", c.status});
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(refused.firstClose(), c.reason);
        // This limit is what would catch a pipe that waits for the body before it reports the
        // refusal.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(refused.seen.ready, 0);
    }
}

TEST(WebSocketPipe, ClosesOnceWithThePeersReasonOrNoneWhenClosedHere) {
    {
        Against closing({"close", "relay restarting"});
        EXPECT_EQ(closing.firstClose(), "relay restarting");
    }
    Against waiting({"wait"});
    ASSERT_TRUE(waiting.ready());
    waiting.pipe->close();
    EXPECT_EQ(waiting.firstClose(), std::nullopt);
    EXPECT_EQ(waiting.peer.line(), "request /api/vantor-relay/v1/id/listen?token=t");
    EXPECT_EQ(waiting.peer.line(), "closed 1000");
    // A second close would come late if at all, so the test allows it 100 ms before counting. The
    // lock is needed because the pipe is still alive and may report from elsewhere.
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(waiting.seen.mutex);
    EXPECT_EQ(waiting.seen.closes.size(), 1u);
}

TEST(WebSocketPipe, ASendBeforeStartRunsItsCompletionAtOnce) {
    WebSocketPipe pipe("ws://127.0.0.1:9/");
    bool ran = false;
    pipe.send("never", [&] { ran = true; });
    // There is no wait before this check: the completion has to run before send() returns, since a
    // pipe that was never started has no later moment for it.
    EXPECT_TRUE(ran);
}

TEST(WebSocketPipe, OverTLSOnlyTheTrustedCertificateForThisHostWorks) {
    TestFolder certs;
    ScriptPeer make("make_certs.py", {certs.path().string()});
    make.line(30s);  // runs to its end
    const std::string ca = (certs / "ca.pem").string();
    {
        Against trusted({"echo", "--cert", (certs / "server.pem").string(), "--key", (certs / "server.key").string()},
                        "wss", "127.0.0.1", ca);
        ASSERT_TRUE(trusted.ready()) << trusted.seen.closes.front().value_or("");
        trusted.pipe->send("over tls");
        EXPECT_EQ(trusted.peer.line(), "request /api/vantor-relay/v1/id/listen?token=t");
        ASSERT_TRUE(trusted.seen.waitUntil([&] { return trusted.seen.messages.size() == 1; }));
    }
    // Both cases use the same CA file and host as the accepted connection, so the peer's
    // certificate and key are all that differ.
    const struct {
        const char* name;
        const char* stem;
    } refused[] = {{"another CA", "stranger"}, {"another host name", "other"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        Against wrong({"echo", "--cert", (certs / (std::string(r.stem) + ".pem")).string(), "--key",
                       (certs / (std::string(r.stem) + ".key")).string()},
                      "wss", "127.0.0.1", ca);
        std::optional<std::string> reason = wrong.firstClose();
        ASSERT_TRUE(reason);
        // Only the word is looked for, so the rest of the reason may vary.
        EXPECT_NE(reason->find("certificate"), std::string::npos) << *reason;
        EXPECT_EQ(wrong.peer.line(), "tls-failed");  // the request was never sent
    }
}

}  // namespace
}  // namespace webSocketPipeTest
