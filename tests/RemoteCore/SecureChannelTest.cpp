/*
 * Runs real SecureChannel ends against each other over loopback TCP and checks what each side
 * reports. Events arrive through a callback into a recorder, where a mutex and a condition
 * variable join them to the test thread. One fixture pairs two channels and counts the initiator's
 * outgoing messages; the other puts a plain socket in the initiator's place, so that a test can
 * write what a channel would not. A test starts the handshake, waits for ready on the sides it
 * uses, sends, then waits for frames or for the end. The fixtures' destructors close their
 * channels and wait for that end, because the callbacks point into recorders the fixtures own.
 */
#include "RemoteCore/SecureChannel.hpp"

#include "LinkRecorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace secureChannelTest {
namespace {

using namespace Remote;
using namespace std::chrono_literals;
using Term::TermFrame;

// The meeting point of the channel's callbacks and the test thread: events are added under the
// mutex, and a condition given to waitUntil reads them under the same mutex. Each kind keeps a
// list instead of a flag, so a test can also see that something was reported twice.
struct ChannelRecorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> readies;
    std::vector<TermFrame> frames;
    std::vector<std::optional<std::string>> closes;
    bool frameBeforeReady = false;

    // The callback holds a bare pointer to the recorder, so the recorder must outlive the
    // channel's last event. The event comes by value, which lets the frame's bytes be moved out
    // instead of copied.
    std::function<void(SecureChannel::Event)> onEvent() {
        return [this](SecureChannel::Event e) {
            std::lock_guard lock(mutex);
            switch (e.kind) {
            case SecureChannel::Event::Kind::ready: readies.push_back(e.peerHello); break;
            case SecureChannel::Event::Kind::frame:
                // Stays true once set, so a ready that arrives later cannot hide the wrong order.
                if (readies.empty()) frameBeforeReady = true;
                frames.push_back(std::move(e.frame));
                break;
            case SecureChannel::Event::Kind::closed: closes.push_back(e.reason); break;
            }
            // Notifying while the lock is held matters at the end: a waiter can see the closed
            // event only after the unlock, so it cannot destroy the condition variable before this
            // call is done with it.
            changed.notify_all();
        };
    }
    // The condition runs with the mutex held and must not lock it again. The result is the
    // condition's last value: false means the limit passed without it, and a passing test does not
    // wait the limit out.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
};

// A channel keeps reporting until it has reported its end: a test closes it and waits for that
// before its recorder goes.
void closeAndWait(const std::shared_ptr<SecureChannel>& channel, ChannelRecorder& saw) {
    // The responder is null until Link::start has made it, so a test that ends earlier still gets
    // through the destructor.
    if (!channel) return;
    // A channel that has already ended may be closed again: its recorded end satisfies the wait
    // below at once.
    channel->close();
    EXPECT_TRUE(saw.waitUntil([&] { return !saw.closes.empty(); }));
}

// A pipe that passes everything to a TCP pipe and keeps the sizes of the messages sent.
struct CountingPipe : MessagePipe {
    explicit CountingPipe(TcpConnection c) : inner(std::move(c)) {}
    TCPPipe inner;
    std::mutex mutex;
    std::vector<std::size_t> sent;
    // The callbacks go straight to the inner pipe, so incoming messages bypass this wrapper and
    // are not counted.
    void start(std::shared_ptr<LinkQueue> q, Ready r, Message m, Closed c) override {
        inner.start(std::move(q), std::move(r), std::move(m), std::move(c));
    }
    void send(std::string message, std::function<void()> completion) override {
        {
            // The size is stored before the message is passed on, so it is in the list by the time
            // the completion runs. The lock ends with this block, which keeps the inner pipe's
            // work out of it.
            std::lock_guard lock(mutex);
            sent.push_back(message.size());
        }
        inner.send(std::move(message), std::move(completion));
    }
    void close() override { inner.close(); }
    void limitMessages(std::size_t largest) override { inner.limitMessages(largest); }
};

// A responder on 127.0.0.1 and an initiator connected to it, neither started.
struct Link {
    // Port 0 lets the system pick a free port. The constructor asks the listener for that port to
    // aim the initiator at it.
    TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("chan-test");
    Crypto::X25519Key responderKey = Crypto::X25519Key::generate();
    Crypto::X25519Key initiatorKey = Crypto::X25519Key::generate();
    // Declared before the channels, so members are destroyed with the channels' pointers first and
    // the recorders after them.
    ChannelRecorder initiatorSaw, responderSaw;
    // Not owned: the channel takes the pipe over, and this pointer is good only while the channel
    // keeps it.
    CountingPipe* initiatorPipe = nullptr;
    std::shared_ptr<SecureChannel> initiator, responder;

    // Builds the initiator alone. The responder needs an accepted connection, so its flavor and
    // deadline are kept until start() can make it.
    explicit Link(const LinkFlavor& responderFlavor = LinkFlavor::main, std::chrono::milliseconds deadline = 15s) {
        auto pipe = std::make_unique<CountingPipe>(TcpConnection::to("127.0.0.1", listener.port()));
        initiatorPipe = pipe.get();
        initiator = SecureChannel::make(std::move(pipe), NoiseIK::Role::initiator, initiatorKey,
                                        responderKey.publicKey(), queue, LinkFlavor::main);
        initiator->onEvent = initiatorSaw.onEvent();
        responderFlavorPrologue = responderFlavor;
        this->deadline = deadline;
    }
    ~Link() {
        closeAndWait(initiator, initiatorSaw);
        closeAndWait(responder, responderSaw);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    LinkFlavor responderFlavorPrologue;
    std::chrono::milliseconds deadline;

    void start(std::function<std::optional<std::string>(const std::string&, const std::string&)> authorize) {
        // The initiator goes first because accept() below blocks this thread until a connection
        // comes, and nobody else would make one.
        initiator->start("{\"name\":\"phone\",\"version\":1}");
        int fd = listener.accept();
        // The responder gets no peer key (nullopt): it learns the initiator's key from the
        // handshake and hands it to authorize. The initiator, in contrast, was given the
        // responder's public key in advance.
        responder = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::accepted(fd)),
                                        NoiseIK::Role::responder, responderKey, std::nullopt, queue,
                                        responderFlavorPrologue, deadline);
        // Both callbacks are set before start(), since the initiator's first message may already
        // be waiting on the socket.
        responder->onEvent = responderSaw.onEvent();
        responder->authorize = std::move(authorize);
        responder->start();
    }
    // Waits for both sides, because a frame sent before its channel is ready is dropped. It
    // returns void, as the ASSERT macros require.
    void open() {
        start([](const std::string&, const std::string&) { return std::string("{\"name\":\"mac\",\"version\":1}"); });
        ASSERT_TRUE(initiatorSaw.waitUntil([&] { return !initiatorSaw.readies.empty(); }));
        ASSERT_TRUE(responderSaw.waitUntil([&] { return !responderSaw.readies.empty(); }));
    }
};

TEST(SecureChannel, CarriesHellosAndFramesBothWaysWhicheverSideStarts) {
    Link link;
    std::string seenKey;
    link.start([&](const std::string& key, const std::string& hello) -> std::optional<std::string> {
        seenKey = key;
        EXPECT_EQ(hello, "{\"name\":\"phone\",\"version\":1}");
        return "{\"name\":\"mac\",\"version\":1}";
    });
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.readies.empty(); }));
    // authorize wrote seenKey from the channel's side. It runs before the responder reports ready,
    // so having waited for that event under the recorder's mutex makes this read ordered.
    EXPECT_EQ(seenKey, link.initiatorKey.publicKey());
    EXPECT_EQ(link.responder->peerStaticKey(), link.initiatorKey.publicKey());
    // Sent without waiting for the initiator's ready, so the frame can follow close behind the
    // handshake's answer. That is the case in which frameBeforeReady could be set.
    link.responder->send(TermFrame::output("s1", "first from the responder"));
    ASSERT_TRUE(link.initiatorSaw.waitUntil([&] { return link.initiatorSaw.frames.size() == 1; }));
    EXPECT_EQ(link.initiatorSaw.readies, std::vector<std::string>{"{\"name\":\"mac\",\"version\":1}"});
    EXPECT_EQ(link.initiatorSaw.frames[0], TermFrame::output("s1", "first from the responder"));
    EXPECT_FALSE(link.initiatorSaw.frameBeforeReady);

    link.initiator->send(TermFrame::input("s1", "ls\n"));
    // Encoded, this is 200,008 bytes (8 of overhead with a two-letter id): three pieces of 60,000
    // and one of 20,008, which must come out as one frame.
    link.initiator->send(TermFrame::output("s2", std::string(200'000, 'z')));
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return link.responderSaw.frames.size() == 2; }));
    EXPECT_EQ(link.responderSaw.frames[0], TermFrame::input("s1", "ls\n"));
    EXPECT_EQ(link.responderSaw.frames[1], TermFrame::output("s2", std::string(200'000, 'z')));
}

TEST(SecureChannel, CutsFramesIntoPiecesOfAtMostSixtyThousandBytes) {
    Link link;
    link.open();
    // An output frame's encoding: 4 length bytes, the kind, the id's length and the id.
    const std::size_t overhead = 4 + 1 + 1 + 1;
    for (std::size_t encoded : {std::size_t(60'000), std::size_t(60'001)}) {
        SCOPED_TRACE(encoded);
        {
            // Drops the sizes of the handshake's messages and, on the second pass, those of the
            // first frame.
            std::lock_guard lock(link.initiatorPipe->mutex);
            link.initiatorPipe->sent.clear();
        }
        TermFrame frame = TermFrame::output("a", std::string(encoded - overhead, 'p'));
        // Checks the overhead worked out above against the real encoder: with the id "a" it is 7,
        // so 59,993 bytes of text encode to 60,000.
        ASSERT_EQ(frame.encoded().size(), encoded);
        std::promise<void> done;
        link.initiator->send(frame, [&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
        std::lock_guard lock(link.initiatorPipe->mutex);
        // Sealing adds a 16-byte tag to each piece, and the count is taken above the TCP pipe's
        // length prefix. So 60,000 bytes give one message of 60,016, and 60,001 give that one plus
        // a message of 1 + 16 = 17.
        std::vector<std::size_t> expected{60'016};
        if (encoded == 60'001) expected.push_back(17);
        EXPECT_EQ(link.initiatorPipe->sent, expected);
    }
}

// Frames of many pieces are sealed and opened by several threads at once: each arrives
// whole, in the order sent, and the peer's end is reported only after the last of them.
TEST(SecureChannel, ManyPieceFramesArriveWholeInOrderBeforeTheEnd) {
    Link link;
    link.open();
    std::vector<TermFrame> sent;
    // Large frames go through the opening threads, small ones between them may be opened
    // on the queue itself: they all keep their order.
    for (int i = 0; i < 40; ++i) {
        // The 17 * i gives each large frame its own length: 1,000,000 for i = 0, 70,017 for i = 1,
        // 1,000,136 for i = 8. Swapped frames then differ in size as well as in content.
        std::string bytes((i % 8 == 0 ? 1'000'000 : 70'000) + 17 * static_cast<std::size_t>(i), '\0');
        // Bytes one piece (60,000) apart differ by 60,000 * 31 mod 256 = 160, so two neighbouring
        // pieces in the wrong order change the frame.
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 31 + static_cast<std::size_t>(i));
        sent.push_back(TermFrame::output("s" + std::to_string(i), std::move(bytes)));
        for (int k = 0; k < 3; ++k) sent.push_back(TermFrame::input("s", "small " + std::to_string(i * 3 + k)));
    }
    std::promise<void> allSent;
    for (std::size_t i = 0; i < sent.size(); ++i)
        link.initiator->send(sent[i], i + 1 == sent.size() ? std::function<void()>([&] { allSent.set_value(); })
                                                           : std::function<void()>());
    ASSERT_EQ(allSent.get_future().wait_for(30s), std::future_status::ready);
    // Every piece is written: the initiator's end now follows them on the stream.
    link.initiator->close();
    // Waits for the end and not for the frame count: a frame reported after the end could then
    // leave the count below short.
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.closes.empty(); }, 30s));
    std::lock_guard lock(link.responderSaw.mutex);
    EXPECT_EQ(link.responderSaw.closes.front(), std::nullopt);
    ASSERT_EQ(link.responderSaw.frames.size(), sent.size());
    // Compared through EXPECT_TRUE so that a failure prints the index and not up to a megabyte of
    // bytes.
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(link.responderSaw.frames[i] == sent[i]) << i;
}

// The bytes of frame `n` of sender `sender`: its number first, then a pattern of both.
std::string stressBytes(int sender, int n, std::size_t size) {
    std::string bytes = std::to_string(n) + ":";
    // The size is a minimum: frame 12 with size 1 stays "12:", since cutting it would lose the
    // number. The number is needed because patterns can coincide: sender 0's frame 7 and sender
    // 1's frame 0 share theirs.
    bytes.resize(std::max(size, bytes.size()));
    for (std::size_t k = bytes.find(':') + 1; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 131 + static_cast<std::size_t>(sender * 7 + n));
    return bytes;
}

// Several threads on each side send frames of mixed sizes at once, both ways: every frame
// arrives once, whole, each sender's in the order it sent them (a reused or skipped
// counter would end the link with "decrypt").
TEST(SecureChannel, FramesOfMixedSizesFromSeveralThreadsArriveOnceInOrderBothWays) {
    Link link;
    link.open();
    constexpr int senders = 4;
    constexpr int perSender = 27;
    // Sizes about the limits: opened on the queue or beside it, one piece or several, one
    // batch of pieces or more.
    const std::vector<std::size_t> sizes{1, 700, 16'000, 16'500, 59'990, 60'001, 130'000, 1'100'000, 2'500'000};
    auto sendAll = [&](std::shared_ptr<SecureChannel> channel, int first) {
        std::vector<std::thread> threads;
        for (int t = 0; t < senders; ++t) {
            // channel and first are copied because they are parameters of sendAll, which returns
            // while these threads still run. What is taken by reference belongs to the test, which
            // joins the threads.
            threads.emplace_back([&, channel, first, t] {
                const int sender = first + t;
                // At most two frames of a thread wait to be written: what waits in the pipe
                // stays far below the amount at which it closes.
                struct Written {
                    std::mutex mutex;
                    std::condition_variable changed;
                    int count = 0;
                };
                // Shared with the completions, which may still run after this thread has given up
                // waiting.
                auto written = std::make_shared<Written>();
                auto reach = [&](int count) {
                    std::unique_lock lock(written->mutex);
                    return written->changed.wait_for(lock, 60s, [&] { return written->count >= count; });
                };
                for (int n = 0; n < perSender; ++n) {
                    // Before frame n, at least n - 1 of the n earlier ones must be written. For n
                    // = 5 that is four, so frame 5 joins at most one other. For n = 0 the
                    // condition holds at once.
                    if (!reach(n - 1)) break;
                    // The step 5 shares no factor with the nine sizes, so 27 frames use each size
                    // three times. Thread 1 begins with 700, 130,000 and 16,000; the threads start
                    // at different sizes.
                    const std::size_t size = sizes[static_cast<std::size_t>(n * 5 + t) % sizes.size()];
                    channel->send(TermFrame::output("t" + std::to_string(sender), stressBytes(sender, n, size)),
                                  [written] {
                                      std::lock_guard lock(written->mutex);
                                      ++written->count;
                                      written->changed.notify_all();
                                  });
                }
                EXPECT_TRUE(reach(perSender)) << "sender " << sender;
            });
        }
        return threads;
    };
    std::vector<std::thread> fromInitiator = sendAll(link.initiator, 0);
    // Started before any join, so both directions carry frames at once. Senders 0 to 3 are the
    // initiator's and 4 to 7 the responder's, which keeps the session ids apart.
    std::vector<std::thread> fromResponder = sendAll(link.responder, senders);
    for (std::thread& t : fromInitiator) t.join();
    for (std::thread& t : fromResponder) t.join();

    auto check = [&](ChannelRecorder& saw, int first) {
        // An end of the link stops the wait too, so a broken link shows its reason below instead
        // of running into the limit.
        ASSERT_TRUE(saw.waitUntil([&] { return saw.frames.size() >= std::size_t(senders * perSender) || !saw.closes.empty(); }, 60s));
        std::lock_guard lock(saw.mutex);
        EXPECT_TRUE(saw.closes.empty()) << saw.closes.front().value_or("closed");
        ASSERT_EQ(saw.frames.size(), std::size_t(senders * perSender));
        std::vector<int> next(senders, 0);
        for (const TermFrame& frame : saw.frames) {
            const int sender = std::stoi(frame.session.substr(1));
            ASSERT_TRUE(sender >= first && sender < first + senders) << frame.session;
            // The expected number comes from how many frames of this sender have arrived, not from
            // the frame itself, so a lost, repeated or swapped one fails the comparison of bytes.
            const int n = next[static_cast<std::size_t>(sender - first)]++;
            const std::size_t size = sizes[static_cast<std::size_t>(n * 5 + sender - first) % sizes.size()];
            ASSERT_TRUE(frame.bytes == stressBytes(sender, n, size)) << "sender " << sender << ", frame " << n;
        }
    };
    check(link.responderSaw, 0);
    check(link.initiatorSaw, senders);
}

TEST(SecureChannel, AFrameBeyondWhatAPeerReadsIsDroppedAtTheSenderAndTheLinkStays) {
    Link link;
    link.open();
    Term::TermMessage huge;
    huge.op = "paste";
    // The data alone is as large as a whole body may be, so together with the op the encoded
    // message must exceed it.
    huge.data = std::string(Term::TermFrame::maxBody, 'd');
    std::promise<void> dropped;
    // The completion runs although nothing is sent. A sender that counts completions, as the
    // threads in the test above do, would otherwise wait for a dropped frame.
    link.initiator->send(TermFrame::control(huge), [&] { dropped.set_value(); });
    EXPECT_EQ(dropped.get_future().wait_for(10s), std::future_status::ready);
    link.initiator->send(TermFrame::input("s", "after"));
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.frames.empty(); }));
    EXPECT_EQ(link.responderSaw.frames.front().bytes, "after");
    EXPECT_TRUE(link.responderSaw.closes.empty());
}

TEST(SecureChannel, FramesSentBeforeReadyAreDroppedAndTheirCompletionsRun) {
    Link link;
    std::promise<void> dropped;
    // The channel has not even been started here. The count of 1 at the end shows that the frame
    // was dropped and not kept for later.
    link.initiator->send(TermFrame::input("s", "early"), [&] { dropped.set_value(); });
    EXPECT_EQ(dropped.get_future().wait_for(5s), std::future_status::ready);
    link.open();
    link.initiator->send(TermFrame::input("s", "later"));
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.frames.empty(); }));
    EXPECT_EQ(link.responderSaw.frames.front().bytes, "later");
    EXPECT_EQ(link.responderSaw.frames.size(), 1u);
}

TEST(SecureChannel, ARefusedOrForeignPeerGetsNothingAndTheResponderSaysWhy) {
    {
        Link link;
        // An empty authorize function admits nobody, so the handshake ends with "not paired".
        link.start(nullptr);
        ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.closes.empty(); }));
        EXPECT_EQ(link.responderSaw.closes.front(), "not paired");
        ASSERT_TRUE(link.initiatorSaw.waitUntil([&] { return !link.initiatorSaw.closes.empty(); }));
        EXPECT_TRUE(link.initiatorSaw.readies.empty());
    }
    {
        // The keys match, but the responder's flavor differs from the initiator's. Its prologue is
        // part of what the handshake authenticates, so the first message fails to open before the
        // accepting authorize could matter.
        Link link(LinkFlavor::notch);
        link.start([](const std::string&, const std::string&) { return std::string("{}"); });
        ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.closes.empty(); }));
        EXPECT_EQ(link.responderSaw.closes.front(), "decrypt");
        EXPECT_TRUE(link.responderSaw.readies.empty());
    }
}

TEST(SecureChannel, EndsOnceWhateverEndsIt) {
    Link link;
    link.open();
    link.initiator->close();
    link.initiator->close();
    ASSERT_TRUE(link.responderSaw.waitUntil([&] { return !link.responderSaw.closes.empty(); }));
    EXPECT_EQ(link.responderSaw.closes.front(), std::nullopt);
    link.responder->close();
    // An event that must not come cannot be waited for, so a second closed event gets a short time
    // to show itself.
    std::this_thread::sleep_for(100ms);
    // These locks are declared after link and so are released before its destructor, which needs
    // both mutexes to wait for the ends.
    std::lock_guard a(link.initiatorSaw.mutex);
    std::lock_guard b(link.responderSaw.mutex);
    EXPECT_EQ(link.initiatorSaw.closes, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_EQ(link.responderSaw.closes.size(), 1u);
}

// The responder side of a handshake driven from a plain socket.
struct RawInitiator {
    TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("chan-test");
    Crypto::X25519Key responderKey = Crypto::X25519Key::generate();
    ChannelRecorder saw;
    std::shared_ptr<SecureChannel> responder;
    RawPeer peer;

    explicit RawInitiator(std::chrono::milliseconds deadline = 15s) {
        // The system completes the connection while the listener has yet to accept it, so one
        // thread can do both in this order.
        peer = RawPeer::connect(listener.port());
        responder = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::accepted(listener.accept())),
                                        NoiseIK::Role::responder, responderKey, std::nullopt, queue, LinkFlavor::main,
                                        deadline);
        responder->onEvent = saw.onEvent();
        // Admits any key, so an end seen by these tests comes from the bytes or the deadline and
        // not from a refusal.
        responder->authorize = [](const std::string&, const std::string&) { return std::string("{}"); };
        responder->start();
    }
    ~RawInitiator() { closeAndWait(responder, saw); }
    RawInitiator(const RawInitiator&) = delete;
    RawInitiator& operator=(const RawInitiator&) = delete;
};

TEST(SecureChannel, BeforeReadyABigMessageOrASilentPeerEndsTheLink) {
    {
        RawInitiator raw;
        // "bad length" instead of "decrypt" shows that the 66,560 bytes were refused by their
        // length prefix, without reaching the handshake.
        raw.peer.write(framed(std::string(65 * 1024, 'm')));
        ASSERT_TRUE(raw.saw.waitUntil([&] { return !raw.saw.closes.empty(); }));
        EXPECT_EQ(raw.saw.closes.front(), "bad length");
    }
    {
        RawInitiator raw(300ms);
        // The 5s limit is shorter than the default deadline of 15s, so this passes only if the
        // 300ms given above is the one in force.
        ASSERT_TRUE(raw.saw.waitUntil([&] { return !raw.saw.closes.empty(); }, 5s));
        EXPECT_EQ(raw.saw.closes.front(), "handshake: timed out");
        EXPECT_EQ(raw.peer.read(1), "");  // the connection is gone
    }
}

TEST(SecureChannel, AReplayedFirstMessageOpensNothingTheReplayerCanUse) {
    RawInitiator raw;
    NoiseIK recorded(NoiseIK::Role::initiator, Crypto::X25519Key::generate(), raw.responderKey.publicKey(),
                     LinkFlavor::main.prologue);
    // Only the bytes of this message are used afterwards. Leaving the state in recorded untouched
    // puts the test in the place of someone who holds a copy of the message but not its keys.
    std::string one = recorded.writeMessage1("{\"name\":\"phone\",\"version\":1}");
    raw.peer.write(framed(one));
    ASSERT_FALSE(raw.peer.readMessage().empty());  // message 2, for keys the replayer lacks
    raw.peer.write(framed(std::string(40, 'g')));
    ASSERT_TRUE(raw.saw.waitUntil([&] { return !raw.saw.closes.empty(); }));
    EXPECT_EQ(raw.saw.closes.front(), "decrypt");
    EXPECT_TRUE(raw.saw.frames.empty());
}

TEST(SecureChannel, AStreamWithABadLengthAfterAWholeFrameEndsWithoutReportingIt) {
    RawInitiator raw;
    NoiseIK me(NoiseIK::Role::initiator, Crypto::X25519Key::generate(), raw.responderKey.publicKey(),
               LinkFlavor::main.prologue);
    raw.peer.write(framed(me.writeMessage1("{}")));
    NoiseIK::Transport t = me.readMessage2(raw.peer.readMessage()).second;
    // One sealed message holds a complete frame and then a length of 0. It opens correctly, so the
    // end comes from cutting the stream into frames: "bad frame", not "decrypt".
    raw.peer.write(framed(t.encrypt(TermFrame::input("s", "whole").encoded() + lengthPrefix(0))));
    ASSERT_TRUE(raw.saw.waitUntil([&] { return !raw.saw.closes.empty(); }));
    EXPECT_EQ(raw.saw.closes.front(), "bad frame");
    // The complete frame came first in the same message, yet it is not reported either.
    EXPECT_TRUE(raw.saw.frames.empty());
}

}  // namespace
}  // namespace secureChannelTest
