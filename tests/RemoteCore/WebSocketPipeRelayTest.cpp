// The pipe against the fake relay: text messages, pings and their pongs, close codes, and
// the cap on messages from the relay.

#include "RemoteCore/WebSocketPipe.hpp"

#include "FakeRelayProcess.hpp"
#include "LinkRecorder.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace webSocketPipeRelayTest {
namespace {

using namespace Remote;
using namespace std::chrono_literals;

// The id and the token go both into the files the relay gets and into the URLs the pipes use, so
// the two sides agree. The test of a wrong token keeps the id and changes just the token.
constexpr const char* macID = "0a1b2c3d-4e5";
constexpr const char* token = "relay-token-of-this-test-0123456789abcdefg";

// A relay that takes one Mac, and that Mac's listen pipe, ready.
struct Listening {
    // Declaration order matters, as members are destroyed in reverse: the pipe goes before the
    // recorder its callbacks come from, then the queue, the relay process and last the folder the
    // relay was given.
    TestFolder folder;
    std::unique_ptr<FakeRelayProcess> relay;
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("ws-relay-test");
    PipeRecorder seen;
    std::unique_ptr<WebSocketPipe> pipe;

    // Both files are written before the relay process gets their folder, and the relay must exist
    // before it can give the listen URL. The constructor does not wait for the connection, so a
    // test that needs it calls ready() first.
    Listening() {
        Files::writeAtomically(folder / "mac-id", macID);
        Files::writeAtomically(folder / "relay-token", token);
        relay = std::make_unique<FakeRelayProcess>(std::vector<std::filesystem::path>{folder.path()});
        pipe = std::make_unique<WebSocketPipe>(relay->listenURL(macID, token));
        pipe->start(queue, seen.onReady(), seen.onMessage(), seen.onClose());
    }
    // The wait also ends at a close, so a refused pipe fails here without using up the time limit;
    // the second look at the count tells the two apart. It then waits for the relay's own "listen"
    // event, so true means both ends have seen the connection.
    bool ready() {
        return seen.waitUntil([&] { return seen.ready == 1 || !seen.closes.empty(); }) && seen.ready == 1 &&
               relay->event("listen").has_value();
    }
};

TEST(WebSocketPipeAtTheRelay, SendsTextAndClosesWithTheCodeAsked) {
    const struct {
        // An empty code stands for calling close() with no argument, which has to reach the relay
        // as 1000 too.
        std::optional<std::uint16_t> code;
        int seen;
    } cases[] = {{std::nullopt, 1000}, {WebSocketPipe::closeNormal, 1000}, {WebSocketPipe::closeGoingAway, 1001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        // A closed pipe is of no more use, so each case gets a relay and a pipe of its own.
        Listening mac;
        ASSERT_TRUE(mac.ready());
        mac.pipe->sendText("{\"hello\":1}");
        std::optional<nlohmann::json> message = mac.relay->event("message");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->at("text"), "{\"hello\":1}");
        if (c.code) mac.pipe->close(*c.code);
        else mac.pipe->close();
        std::optional<nlohmann::json> closed = mac.relay->event("closed");
        ASSERT_TRUE(closed);
        // An event without a code reads as 0, which matches no case and so fails.
        EXPECT_EQ(closed->value("code", 0), c.seen);
        ASSERT_TRUE(mac.seen.waitUntil([&] { return mac.seen.closes.size() == 1; }));
        // A close asked for on this side is reported without a reason, whatever its code.
        EXPECT_EQ(mac.seen.closes[0], std::nullopt);
    }
}

TEST(WebSocketPipeAtTheRelay, APongComesBackAndAnUnansweredPingFailsAtItsDeadlineWithThePipeStillOpen) {
    Listening mac;
    ASSERT_TRUE(mac.ready());
    std::mutex m;
    std::vector<bool> pongs;
    // Each result is stored inside the recorder's change(), as the waits below watch that same
    // recorder. The mutex m guards the vector itself and is taken anew for each count, so it is
    // never held across a wait.
    auto record = [&](bool ok) {
        mac.seen.change([&] {
            std::lock_guard lock(m);
            pongs.push_back(ok);
        });
    };
    auto count = [&] {
        std::lock_guard lock(m);
        return pongs.size();
    };
    mac.pipe->ping(record, 10s);
    ASSERT_TRUE(mac.seen.waitUntil([&] { return count() == 1; }));
    // From here the relay leaves pings unanswered, so the second result can come only from the 300
    // ms deadline. The first ping has 10 s so that a slow machine does not fail it.
    ASSERT_TRUE(mac.relay->command("pings off"));
    mac.pipe->ping(record, 300ms);
    ASSERT_TRUE(mac.seen.waitUntil([&] { return count() == 2; }));
    std::lock_guard lock(m);
    EXPECT_EQ(pongs, (std::vector<bool>{true, false}));
    EXPECT_TRUE(mac.seen.closes.empty());
}

TEST(WebSocketPipeAtTheRelay, AMessageOverOneMebibyteClosesThePipeAndOneOfExactlyThatSizeArrives) {
    Listening mac;
    ASSERT_TRUE(mac.ready());
    // The cap is inclusive: 1024 × 1024 = 1048576 bytes must arrive whole, and 1048577 must close
    // the pipe.
    ASSERT_TRUE(mac.relay->command("big " + std::string(macID) + " 1048576"));
    ASSERT_TRUE(mac.seen.waitUntil([&] { return mac.seen.messages.size() == 1; }, 20s));
    EXPECT_EQ(mac.seen.messages[0].size(), 1048576u);
    ASSERT_TRUE(mac.relay->command("big " + std::string(macID) + " 1048577"));
    ASSERT_TRUE(mac.seen.waitUntil([&] { return !mac.seen.closes.empty(); }, 20s));
    EXPECT_EQ(mac.seen.closes[0], "message too big");
    // The count is still 1, so no part of the message that was too big was handed on.
    EXPECT_EQ(mac.seen.messages.size(), 1u);
}

TEST(WebSocketPipeAtTheRelay, AViewerIsBridgedToTheMacsStreamOrToldTheMacIsOffline) {
    Listening mac;
    auto viewerQueue = LinkQueue::make("ws-viewer");
    {
        // No listener uses this id, so the viewer is turned away although another Mac is
        // connected. The block ends this pipe and its recorder before the second viewer starts.
        PipeRecorder seen;
        WebSocketPipe viewer(mac.relay->base + "ffffffff-fff/connect");
        viewer.start(viewerQueue, seen.onReady(), seen.onMessage(), seen.onClose());
        ASSERT_TRUE(seen.waitUntil([&] { return !seen.closes.empty(); }));
        EXPECT_EQ(seen.closes[0], "Mac offline");
    }
    ASSERT_TRUE(mac.ready());
    PipeRecorder seen;
    WebSocketPipe viewer(mac.relay->base + std::string(macID) + "/connect");
    viewer.start(viewerQueue, seen.onReady(), seen.onMessage(), seen.onClose());
    // The listener is told the stream's name and opens it with the relay token.
    ASSERT_TRUE(mac.seen.waitUntil([&] { return mac.seen.messages.size() == 1; }));
    // The name in this message is the only link between the waiting viewer and the stream, so the
    // second pipe cannot be opened before it has come.
    nlohmann::json told = nlohmann::json::parse(mac.seen.messages[0]);
    const std::string name = told.at("stream");
    PipeRecorder streamSeen;
    WebSocketPipe stream(mac.relay->base + std::string(macID) + "/stream/" + name + "?token=" + token);
    stream.start(mac.queue, streamSeen.onReady(), streamSeen.onMessage(), streamSeen.onClose());
    ASSERT_TRUE(mac.relay->event("bridged"));
    ASSERT_TRUE(seen.waitUntil([&] { return seen.ready == 1; }));
    // The explicit length of 13 (two raw bytes and 11 characters) keeps the leading zero byte, at
    // which a plain literal would end as an empty string.
    viewer.send(std::string("\x00\xff to the Mac", 13));
    ASSERT_TRUE(streamSeen.waitUntil([&] { return streamSeen.messages.size() == 1; }));
    EXPECT_EQ(streamSeen.messages[0], std::string("\x00\xff to the Mac", 13));
    stream.send("to the viewer");
    ASSERT_TRUE(seen.waitUntil([&] { return seen.messages.size() == 1; }));
    EXPECT_EQ(seen.messages[0], "to the viewer");
    // Closing the Mac's end of the stream has to close the viewer's pipe as well.
    stream.close();
    EXPECT_TRUE(seen.waitUntil([&] { return !seen.closes.empty(); }));
}

TEST(WebSocketPipeAtTheRelay, AWrongTokenIsRefused) {
    // The setup is written out here because Listening would connect with the right token.
    TestFolder folder;
    Files::writeAtomically(folder / "mac-id", macID);
    Files::writeAtomically(folder / "relay-token", token);
    FakeRelayProcess relay({folder.path()});
    auto queue = LinkQueue::make("ws-relay-test");
    PipeRecorder seen;
    WebSocketPipe pipe(relay.listenURL(macID, "not-the-token"));
    pipe.start(queue, seen.onReady(), seen.onMessage(), seen.onClose());
    ASSERT_TRUE(seen.waitUntil([&] { return !seen.closes.empty(); }));
    EXPECT_EQ(seen.closes[0], "HTTP 401");
    std::optional<nlohmann::json> refused = relay.event("refused");
    ASSERT_TRUE(refused);
    // The path the relay reports must carry no query string, since that is where the token
    // travels.
    EXPECT_EQ(refused->at("path").get<std::string>().find('?'), std::string::npos);
}

}  // namespace
}  // namespace webSocketPipeRelayTest
