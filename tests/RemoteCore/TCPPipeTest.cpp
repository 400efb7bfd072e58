#include "RemoteCore/TCPPipe.hpp"

#include "LinkRecorder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tcpPipeTest {
namespace {

using namespace Remote;
using namespace std::chrono_literals;

// A pipe connected to a plain socket the test writes to and reads from.
struct Connected {
    TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("pipe-test");
    PipeRecorder seen;
    std::unique_ptr<TCPPipe> pipe = std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", listener.port()));
    RawPeer peer;

    Connected() {
        pipe->start(queue, seen.onReady(), seen.onMessage(), seen.onClose());
        peer.fd = listener.accept();
        EXPECT_TRUE(seen.waitUntil([&] { return seen.ready == 1; }));
    }
};

TEST(TCPPipe, DeliversWholeMessagesHoweverTheStreamCutsThem) {
    Connected c;
    std::string big(MessagePipe::largestMessage, 'b');
    c.peer.write(framed("one") + framed("two"));
    std::string third = framed(big);
    for (std::size_t at = 0; at < third.size(); at += 99'991) {
        c.peer.write(third.substr(at, 99'991));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(c.seen.waitUntil([&] { return c.seen.messages.size() == 3; }));
    EXPECT_EQ(c.seen.messages[0], "one");
    EXPECT_EQ(c.seen.messages[1], "two");
    EXPECT_EQ(c.seen.messages[2], big);
    EXPECT_FALSE(c.seen.messageBeforeReady);
    EXPECT_EQ(c.seen.ready, 1);

    c.pipe->send("reply");
    EXPECT_EQ(c.peer.readMessage(), "reply");
}

TEST(TCPPipe, EndsReadingWithTheReasonTheStreamGives) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> reason;
    } cases[] = {
        {"length 0", lengthPrefix(0), "bad length"},
        {"length beyond the limit", lengthPrefix(MessagePipe::largestMessage + 1), "bad length"},
        {"end between messages", framed("x"), std::nullopt},
        {"end inside the header", framed("x") + std::string("\0\0", 2), std::nullopt},
        {"end inside a body", framed("x") + lengthPrefix(10) + "abc", "short read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connected link;
        link.peer.write(c.bytes);
        link.peer.shutdownWrite();
        ASSERT_TRUE(link.seen.waitUntil([&] { return !link.seen.closes.empty(); }));
        EXPECT_EQ(link.seen.closes.front(), c.reason);
    }
}

TEST(TCPPipe, BeforeAuthenticationTakesOnlySmallMessages) {
    Connected c;
    c.pipe->limitMessages(MessagePipe::largestUnauthenticated);
    c.peer.write(framed(std::string(65 * 1024, 'x')));
    ASSERT_TRUE(c.seen.waitUntil([&] { return !c.seen.closes.empty(); }));
    EXPECT_EQ(c.seen.closes.front(), "bad length");
    EXPECT_TRUE(c.seen.messages.empty());
}

TEST(TCPPipe, ClosingReportsWithoutTextAndRunsWaitingCompletions) {
    Connected c;
    int completions = 0;
    std::mutex m;
    c.pipe->send("last", [&] { std::lock_guard l(m); ++completions; });
    EXPECT_EQ(c.peer.readMessage(), "last");
    c.pipe->close();
    ASSERT_TRUE(c.seen.waitUntil([&] { return !c.seen.closes.empty(); }));
    EXPECT_EQ(c.seen.closes.front(), std::nullopt);
    std::lock_guard l(m);
    EXPECT_EQ(completions, 1);
}

TEST(TCPPipe, APeerThatReadsNothingClosesThePipeOnceTooMuchWaits) {
    Connected c;
    std::string chunk(1 << 20, 'q');
    std::atomic<int> completions = 0;
    for (int i = 0; i < 40; ++i) c.pipe->send(chunk, [&] { ++completions; });
    ASSERT_TRUE(c.seen.waitUntil([&] { return !c.seen.closes.empty(); }));
    EXPECT_EQ(c.seen.closes.front(), "send: queue full");
    c.seen.waitUntil([&] { return completions == 40; }, 2s);
    EXPECT_EQ(completions, 40);
}

// Sends queued faster than the socket takes them go out several to a write, most writes
// only partly taken at first: every message arrives whole and in order, and each
// completion runs once, in the order sent, only once its bytes were handed to the kernel.
TEST(TCPPipe, ManySendsGatheredIntoWritesArriveInOrderEachCompletedOnce) {
    Connected c;
    constexpr int count = 300;
    auto message = [](int i) {
        const std::size_t sizes[] = {1, 60'004, 700, 131'072, 60'004, 17};
        return std::to_string(i) + std::string(sizes[i % 6], static_cast<char>('a' + i % 26));
    };
    std::vector<int> completed;  // under the recorder's mutex
    for (int i = 0; i < count; ++i) c.pipe->send(message(i), [&, i] { c.seen.change([&] { completed.push_back(i); }); });
    for (int i = 0; i < count; ++i) ASSERT_EQ(c.peer.readMessage(), message(i)) << "message " << i;
    ASSERT_TRUE(c.seen.waitUntil([&] { return completed.size() == count; }));
    std::lock_guard l(c.seen.mutex);
    for (int i = 0; i < count; ++i) EXPECT_EQ(completed[i], i);
    EXPECT_TRUE(c.seen.closes.empty());
}

// A peer that goes away while a large gathered write is under way: the pipe reports its end
// once and every completion, of messages written or not, runs once.
TEST(TCPPipe, APeerClosingInTheMiddleOfAWriteEndsThePipeOnceAndRunsEveryCompletion) {
    Connected c;
    constexpr int count = 200;
    std::atomic<int> completions = 0;
    for (int i = 0; i < count; ++i) c.pipe->send(std::string(60'000, 'w'), [&] { ++completions; });
    EXPECT_EQ(c.peer.readMessage().size(), 60'000u);
    c.peer = RawPeer();  // closed with most of it unread
    ASSERT_TRUE(c.seen.waitUntil([&] { return !c.seen.closes.empty(); }));
    c.pipe->close();
    // Whatever closing queued has run once a job queued by a job queued after it has.
    std::atomic<bool> drained = false;
    c.queue->post([&] { c.queue->post([&] { c.seen.change([&] { drained = true; }); }); });
    ASSERT_TRUE(c.seen.waitUntil([&] { return drained && completions == count; }));
    std::lock_guard l(c.seen.mutex);
    EXPECT_EQ(c.seen.closes.size(), 1u);
}

TEST(TCPPipe, AConnectionRefusedIsReportedWithItsReason) {
    std::uint16_t port;
    {
        TcpListener closed("127.0.0.1", 0);
        port = closed.port();
    }
    auto queue = LinkQueue::make("pipe-test");
    PipeRecorder seen;
    TCPPipe pipe(TcpConnection::to("127.0.0.1", port));
    pipe.start(queue, seen.onReady(), seen.onMessage(), seen.onClose());
    ASSERT_TRUE(seen.waitUntil([&] { return !seen.closes.empty(); }));
    EXPECT_EQ(seen.ready, 0);
    ASSERT_TRUE(seen.closes.front());
    EXPECT_NE(seen.closes.front()->find("refused"), std::string::npos) << *seen.closes.front();
}

}  // namespace
}  // namespace tcpPipeTest
