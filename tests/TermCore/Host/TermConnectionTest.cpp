#include "TermCore/Host/HostListener.hpp"
#include "TermCore/Host/TermConnection.hpp"
#include "TermCore/Host/TermHostError.hpp"
#include "TestFolder.hpp"
#include "TermCore/Host/Waiting.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace termConnectionTest {
namespace {

using Term::EventLoop;
using Term::TermConnection;
using Term::TermFrame;
using Term::TermMessage;

TermFrame listFrame() {
    TermMessage m;
    m.op = "list";
    return TermFrame::control(m);
}

// A started connection over one end of a socket pair; the test holds the other end.
struct Pair {
    EventLoop loop{"conn-test"};
    int peer = -1;
    std::shared_ptr<TermConnection> connection;
    std::mutex mutex;
    std::vector<TermFrame> frames;
    std::atomic<int> closes{0};
    std::atomic<bool> closedOnLoop{false};

    explicit Pair(TermConnection::ReadLimits limits = {}) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        peer = fds[1];
        connection = TermConnection::make(fds[0], loop);
        connection->readLimits = std::move(limits);
        connection->onFrame = [this](TermFrame f) {
            std::lock_guard lock(mutex);
            frames.push_back(std::move(f));
        };
        connection->onClose = [this] {
            closedOnLoop = loop.onLoopThread();
            ++closes;
        };
        connection->start();
    }
    ~Pair() {
        connection->close();
        ::close(peer);
    }
    void write(const std::string& bytes) const { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::size_t frameCount() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

TEST(TermConnection, DeliversWholeFramesInOrderAndEndsOnceWithThePeer) {
    Pair pair;
    TermFrame input = TermFrame::input("s", "ls\r");
    pair.write(listFrame().encoded() + input.encoded());
    std::string split = TermFrame::output("s", "abc").encoded();
    pair.write(split.substr(0, 6));
    ASSERT_TRUE(waitFor([&] { return pair.frameCount() == 2; }));
    pair.write(split.substr(6));
    ASSERT_TRUE(waitFor([&] { return pair.frameCount() == 3; }));
    {
        std::lock_guard lock(pair.mutex);
        EXPECT_EQ(pair.frames[0], listFrame());
        EXPECT_EQ(pair.frames[1], input);
        EXPECT_EQ(pair.frames[2], TermFrame::output("s", "abc"));
    }
    ::shutdown(pair.peer, SHUT_RDWR);
    ASSERT_TRUE(waitFor([&] { return pair.closes == 1; }));
    EXPECT_TRUE(pair.closedOnLoop);
    pair.connection->close();
    pair.connection->send(listFrame());
    EXPECT_EQ(pair.closes, 1);
}

// A client that cannot keep up stops reading: what the peer sends waits in the socket
// until reading resumes, and then every frame comes, in order.
TEST(TermConnection, APausedConnectionLeavesTheBytesWithThePeerUntilItResumes) {
    Pair pair;
    pair.connection->pauseReading(true);
    pair.loop.sync([] {});
    ASSERT_EQ(::fcntl(pair.peer, F_SETFL, ::fcntl(pair.peer, F_GETFL) | O_NONBLOCK), 0);
    const std::string frame = TermFrame::output("s", std::string(4096, 'x')).encoded();
    std::size_t written = 0, frames = 0;
    while (written < 64u * 1024 * 1024) {
        ssize_t n = ::write(pair.peer, frame.data(), frame.size());
        if (n < 0 && errno == EAGAIN) break;
        ASSERT_EQ(n, ssize_t(frame.size())) << "whole frames fit while the buffer has room";
        written += frame.size();
        ++frames;
    }
    ASSERT_LT(written, 64u * 1024 * 1024) << "the peer's writes stopped: nothing was read";
    EXPECT_EQ(pair.frameCount(), 0u);
    pair.connection->pauseReading(false);
    EXPECT_TRUE(waitFor([&] { return pair.frameCount() == frames; }));
    EXPECT_EQ(pair.closes, 0);
}

TEST(TermConnection, ABadLengthClosesWithoutDeliveringTheFramesBeforeIt) {
    Pair pair;
    pair.write(listFrame().encoded() + std::string(4, '\0'));
    ASSERT_TRUE(waitFor([&] { return pair.closes == 1; }));
    EXPECT_EQ(pair.frameCount(), 0u);
    char byte;
    EXPECT_EQ(::read(pair.peer, &byte, 1), 0);  // the descriptor is closed
}

TEST(TermConnection, SendsInOrderAndNothingOnceClosed) {
    Pair pair;
    pair.connection->send(listFrame());
    pair.connection->send(TermFrame::output("s", "xyz"));
    Term::TermFrameReader reader;
    std::vector<TermFrame> got;
    ASSERT_TRUE(waitFor([&] {
        char buffer[256];
        ssize_t n = ::recv(pair.peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) for (auto& f : reader.feed(std::string_view(buffer, std::size_t(n)))) got.push_back(f);
        return got.size() == 2;
    }));
    EXPECT_EQ(got[1], TermFrame::output("s", "xyz"));
    pair.connection->close();
    pair.connection->send(listFrame());
    char buffer[16];
    ASSERT_TRUE(waitFor([&] { return ::recv(pair.peer, buffer, sizeof buffer, MSG_DONTWAIT) == 0; }));
}

// A peer that answers and hangs up before our next write: what it said before it left is
// still handed over, and only then does the connection end.
TEST(TermConnection, WhatThePeerSentBeforeHangingUpIsDeliveredWhenAWriteFindsItGone) {
    Pair pair;
    std::size_t framesAtClose = 99;
    pair.connection->onClose = [&] {
        framesAtClose = pair.frameCount();
        ++pair.closes;
    };
    TermMessage answer;
    answer.op = "attached";
    answer.session = "s";
    pair.loop.sync([&] {
        // On the loop itself, so that the connection has not read the answer yet when
        // its write finds the peer gone.
        pair.write(TermFrame::control(answer).encoded());
        ASSERT_EQ(::shutdown(pair.peer, SHUT_RDWR), 0);
        pair.connection->send(listFrame());
    });
    ASSERT_TRUE(waitFor([&] { return pair.closes == 1; }));
    EXPECT_EQ(framesAtClose, 1u);
    ASSERT_EQ(pair.frameCount(), 1u);
    EXPECT_EQ(pair.frames[0].message.op, "attached");
    EXPECT_EQ(pair.connection->endError(), EPIPE);
}

TEST(TermConnection, APeerThatStopsReadingIsClosedAfterItsStall) {
    Pair pair;
    auto began = std::chrono::steady_clock::now();
    pair.connection->send(TermFrame::output("s", std::string(4 * 1024 * 1024, 'x')));
    ASSERT_TRUE(waitFor([&] { return pair.closes == 1; }, 10));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(waited, 4.9);
    EXPECT_TRUE(pair.closedOnLoop);
}

TEST(TermConnection, MoreThanItsQueueHoldsClosesAtOnce) {
    Pair pair;
    std::string chunk(1024 * 1024, 'y');
    pair.loop.sync([&] {
        for (int i = 0; i < 40 && pair.closes == 0; ++i) pair.connection->send(TermFrame::output("s", chunk));
        EXPECT_EQ(pair.closes, 1);
    });
}

// The owner of a connection frees what its onFrame uses once close() returns: a frame
// the loop is handling at that moment must be finished first, and none delivered after.
TEST(TermConnection, CloseFromAnotherThreadWaitsForTheFrameInHand) {
    std::atomic<bool> entered{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> handled{false};
    std::atomic<int> delivered{0};
    EventLoop loop("conn-test");
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto connection = TermConnection::make(fds[0], loop);
    connection->onFrame = [&](TermFrame) {
        ++delivered;
        entered = true;
        waitFor([&] { return closing.load(); });
        // Long enough for the other thread to be inside close().
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        handled = true;
    };
    connection->start();
    std::string two = listFrame().encoded() + listFrame().encoded();
    ASSERT_EQ(::write(fds[1], two.data(), two.size()), ssize_t(two.size()));
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    closing = true;
    connection->close();
    EXPECT_TRUE(handled);
    loop.sync([] {});
    EXPECT_EQ(delivered, 1);
    ::close(fds[1]);
}

std::string lengthOf(std::size_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 8) & 0xFF),
            static_cast<char>(n & 0xFF)};
}

// The head of an input frame of `length` and `bytes` of its body.
std::string startOfFrame(std::size_t length, std::size_t bytes) {
    return lengthOf(length) + std::string("\x02\x01s", 3) + std::string(bytes, 'x');
}

// A peer that begins a frame and sends no more, or keeps sending it a byte at a time
// without ever ending it, is closed once the frame's time is up. The time is each
// frame's: frames that each come in pieces within it go on for longer than it.
TEST(TermConnection, AFrameThatDoesNotEndInTimeCloses) {
    for (bool trickle : {false, true}) {
        SCOPED_TRACE(trickle ? "a byte at a time" : "nothing more");
        Pair pair({std::chrono::milliseconds(300), nullptr});
        pair.write(startOfFrame(TermFrame::maxBody, 1000));
        ASSERT_TRUE(waitFor(
            [&] {
                if (trickle) (void)!::send(pair.peer, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                return pair.closes == 1;
            },
            30));
        char byte;
        EXPECT_TRUE(waitFor([&] { return ::recv(pair.peer, &byte, 1, MSG_DONTWAIT) == 0; }));
    }
    Pair pair({std::chrono::milliseconds(2000), nullptr});
    const std::string frame = TermFrame::input("s", std::string(200'000, 'y')).encoded();
    auto began = std::chrono::steady_clock::now();
    for (std::size_t round = 1; round <= 5; ++round) {
        for (std::size_t at = 0; at < frame.size(); at += 50'000) {
            pair.write(frame.substr(at, 50'000));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(waitFor([&] { return pair.frameCount() == round; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_GT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2000));
    EXPECT_EQ(pair.closes, 0);
}

// Connections that share one ceiling: the one whose frame would pass it is closed, the
// others go on, and every share is given back when its frame ends or its peer goes.
TEST(TermConnection, TheFrameThatWouldPassTheSharedCeilingClosesItsConnection) {
    constexpr std::size_t MiB = 1024 * 1024;
    auto unfinished = std::make_shared<Term::UnfinishedFrames>(3 * MiB);
    Pair first({std::chrono::milliseconds(0), unfinished});
    Pair second({std::chrono::milliseconds(0), unfinished});
    const std::size_t firstLength = 3 * MiB / 2;
    first.write(startOfFrame(firstLength, MiB));
    ASSERT_TRUE(waitFor([&] { return unfinished->held() >= MiB; }));
    // A blocking send ends once the connection has read most of it, or fails once it closed.
    const std::string longest = startOfFrame(TermFrame::maxBody, 5 * MiB / 2);
    (void)!::send(second.peer, longest.data(), longest.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(waitFor([&] { return second.closes == 1; }, 30));
    EXPECT_EQ(first.closes, 0);
    EXPECT_GE(unfinished->held(), MiB) << "the first keeps its share";
    EXPECT_LE(unfinished->held(), firstLength + 4) << "the second's is given back";

    first.write(std::string(firstLength - 3 - MiB, 'x'));
    ASSERT_TRUE(waitFor([&] { return first.frameCount() == 1; }, 30));
    EXPECT_EQ(first.closes, 0);
    EXPECT_EQ(unfinished->held(), 0u);
    first.write(startOfFrame(firstLength, 100'000));
    ASSERT_TRUE(waitFor([&] { return unfinished->held() >= 100'000; }));
    ::shutdown(first.peer, SHUT_RDWR);
    ASSERT_TRUE(waitFor([&] { return first.closes == 1; }));
    EXPECT_EQ(unfinished->held(), 0u);
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A connection let go off its loop while the loop is busy, the loop destroyed before it
// runs again: the descriptor is closed all the same, and the peer sees the end.
TEST(TermConnection, ItsDescriptorIsClosedWhenTheLoopEndsBeforeClosingIt) {
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "closed");
        std::size_t before = openDescriptors();
        int peer = -1;
        {
            auto loop = std::make_unique<EventLoop>("conn-test");
            int fds[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            peer = fds[1];
            auto connection = TermConnection::make(fds[0], *loop);
            connection->start();
            loop->sync([] {});
            std::atomic<bool> busy{false};
            std::atomic<bool> release{false};
            loop->post([&] {
                busy = true;
                waitFor([&] { return release.load(); });
            });
            ASSERT_TRUE(waitFor([&] { return busy.load(); }));
            if (dropped) connection.reset();
            else connection->close();
            // The loop finishes its work only once its destruction has begun.
            std::thread releaser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                release = true;
            });
            loop.reset();
            releaser.join();
        }
        char byte;
        EXPECT_EQ(::recv(peer, &byte, 1, MSG_DONTWAIT), 0);
        ::close(peer);
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST(HostListener, OneHostPerSocketStaleFilesReplaced) {
    TestFolder folder;
    std::string path = (folder / "deep/TavrinVantor/term.sock").string();
    {
        Term::HostListener first = Term::listenOn(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((folder / "deep/TavrinVantor").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A second host waits for the lock, then gives up; the first one's file stays.
        try {
            Term::listenOn(path, std::chrono::milliseconds(200));
            ADD_FAILURE() << "a second host listened";
        } catch (const Term::TermHostError& e) {
            EXPECT_EQ(e, Term::TermHostError::alreadyRunning());
        }
        EventLoop loop("probe");
        EXPECT_TRUE(TermConnection::connect(path, loop));
    }
    // The socket file of a host that is gone is replaced.
    ASSERT_TRUE(std::filesystem::exists(path));
    Term::HostListener next = Term::listenOn(path);
    EventLoop loop("probe");
    EXPECT_TRUE(TermConnection::connect(path, loop));

    std::string longPath = (folder / std::string(120, 'l')).string();
    try {
        Term::listenOn(longPath);
        ADD_FAILURE() << "a path longer than an address listened";
    } catch (const Term::TermHostError& e) {
        EXPECT_EQ(e, Term::TermHostError::socket(ENAMETOOLONG));
    }
    EXPECT_FALSE(TermConnection::connect(longPath, loop));
}

}  // namespace
}  // namespace termConnectionTest
