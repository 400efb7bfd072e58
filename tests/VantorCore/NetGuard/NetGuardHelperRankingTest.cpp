// Ranking requests carried to a helper: a small helper served by the test on a socket of
// its own, which answers at once, holds its answers until told, never answers, or hangs up.

#include "Platform/UnixSocket.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetGuard/NetGuardHelperRanking.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace netGuardHelperRankingTest {
namespace {

// The condition is tested before the clock, so it runs at least once and a result that turns true
// during the last sleep still counts. The 5 ms sleep bounds how late a change is noticed.
template <class Done> bool within(double seconds, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The helper's end: every request is recorded as "connection:name,name".
class FakeHelper {
public:
    // The mode is read once for each request, when that request is parsed. Changing it later
    // leaves requests already held in the queue, where release() still answers them.
    enum class Mode { answer, hold, silent, hangUp };

    // The thread starts in the body, after every member is built, because acceptLoop() uses the
    // mutex and the vectors as soon as a client connects.
    explicit FakeHelper(const std::filesystem::path& socket) : listener_(UnixSocket::listenAt(socket)) {
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~FakeHelper() {
        // The acceptor ends first, so that no connection or reader can be added while the steps
        // below walk the two vectors.
        stopping_ = true;
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            // Shutting down makes a blocked recv return 0, which ends its reader. Closing here
            // instead would free the descriptor number while a reader still uses it.
            for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        }
        // Joined without the mutex, since a reader may be waiting for it to record a request.
        // Holding it here would block both sides for good.
        for (std::thread& t : readers_) t.join();
        for (int fd : connections_) ::close(fd);
        ::close(listener_);
    }

    std::atomic<Mode> mode{Mode::answer};

    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Answers the oldest held request.
    void release(bool ok) {
        // The reply is sent on the descriptor the request came in on. That descriptor stays open
        // until the destructor, so a late answer cannot land on a newer connection that was given
        // the same number.
        std::lock_guard lock(mutex_);
        ASSERT_FALSE(held_.empty());
        // The pair is copied out, because the erase below destroys the element it came from.
        auto [fd, id] = held_.front();
        held_.erase(held_.begin());
        reply(fd, id, ok);
    }
    std::size_t heldCount() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

private:
    static void reply(int fd, std::int64_t id, bool ok) {
        // One JSON object per line, the newline marking its end. A refusal of request 7 goes out
        // as {"id":7,"message":"refused","ok":false}.
        const std::string line = nlohmann::json{{"id", id}, {"ok", ok}, {"message", ok ? "" : "refused"}}.dump() + "\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    }

    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms limit lets the loop look at stopping_ again when nobody connects; a
            // blocking accept would keep the destructor waiting in its join.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.push_back(fd);
            // The number is taken after the push, so the first connection is 1. Tests read it from
            // the recorded requests to tell a reused connection from a fresh one.
            readers_.emplace_back([this, fd, n = connections_.size()] { serve(fd, n); });
        }
    }

    void serve(int fd, std::size_t connection) {
        std::string buffer;
        char chunk[1024];
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            // A stream keeps no message borders: one recv may bring half a request or several.
            // Complete lines are taken off the front and an unfinished rest stays in the buffer
            // for the next chunk.
            for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                nlohmann::json request = nlohmann::json::parse(buffer.substr(0, end));
                buffer.erase(0, end + 1);
                std::string names;
                // Names a0 and b0 on connection 1 are recorded as "1:a0,b0"; an empty list on
                // connection 2 is recorded as "2:".
                for (const auto& name : request["args"]["names"]) names += (names.empty() ? "" : ",") + name.get<std::string>();
                // Recording and holding happen under one lock, so a test that sees heldCount()
                // rise also finds that request in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(std::to_string(connection) + ":" + names);
                switch (mode.load()) {
                case Mode::answer: reply(fd, request["id"].get<std::int64_t>(), true); break;
                case Mode::hold: held_.emplace_back(fd, request["id"].get<std::int64_t>()); break;
                case Mode::silent: break;
                // Only shut down here; the descriptor stays in connections_ and is closed once, by
                // the destructor.
                case Mode::hangUp: ::shutdown(fd, SHUT_RDWR); break;
                }
            }
        }
    }

    int listener_;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> readers_;
    std::vector<std::string> requests_;
    std::vector<std::pair<int, std::int64_t>> held_;
};

// The completions told so far, as "names=ok" or "names=false".
struct Outcomes {
    std::mutex mutex;
    std::vector<std::string> list;
    // The returned function keeps a pointer to this object and its own copy of the names. Outcomes
    // must therefore outlive the ranking that calls it, which is why the tests declare it before
    // the ranking.
    std::function<void(bool)> of(const std::string& names) {
        return [this, names](bool ok) {
            std::lock_guard lock(mutex);
            list.push_back(names + (ok ? "=ok" : "=false"));
        };
    }
    std::vector<std::string> get() {
        std::lock_guard lock(mutex);
        return list;
    }
    bool reach(std::size_t count) {
        // Met by count or more, so a surplus completion does not fail here; the comparisons of the
        // whole list catch it.
        return within(5, [&] { return get().size() >= count; });
    }
};

// A socket in a folder only root may change, as the helper's connection requires.
struct HelperPlace {
    TestFolder folder;
    // Built from folder, so it has to be declared after it.
    std::filesystem::path socket = folder / "run/helper.sock";
    HelperPlace() {
        std::filesystem::create_directories(socket.parent_path());
        // Both levels are set explicitly, so that neither the umask nor the mode the test folder
        // was made with decides whether others may write there.
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
        std::filesystem::permissions(socket.parent_path(), std::filesystem::perms(0755));
    }
};

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in, and
// that has to be the test body.
#define SKIP_UNLESS_ROOT()                                                                                   \
    if (::geteuid() != 0) GTEST_SKIP() << "the helper's connection only trusts a root-owned socket folder"

TEST(NetGuardHelperRanking, SendsInOrderOneAtATimeAndANewerWishReplacesTheWaitingOne) {
    SKIP_UNLESS_ROOT();
    HelperPlace place;
    FakeHelper helper(place.socket);
    helper.mode = FakeHelper::Mode::hold;
    Outcomes outcomes;
    NetGuardHelperRanking ranking(place.socket);

    ranking.rank({"a0"}, outcomes.of("a0"));
    // The first request must have reached the helper before the next wish is made. Otherwise a0
    // could still be waiting and be the one replaced.
    ASSERT_TRUE(within(5, [&] { return helper.heldCount() == 1; }));
    ranking.rank({"b0"}, outcomes.of("b0"));
    ranking.rank({"a0", "b0"}, outcomes.of("a0,b0"));
    // The replaced wish is told at once; nothing more went out while the first is owed.
    ASSERT_TRUE(outcomes.reach(1));
    EXPECT_EQ(outcomes.get(), (std::vector<std::string>{"b0=false"}));
    // Leaves time for a request sent too early to show up in the record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"1:a0"}));

    helper.release(true);
    // The release emptied the queue, so a count of 1 now means the waiting wish has arrived.
    ASSERT_TRUE(within(5, [&] { return helper.heldCount() == 1; }));
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"1:a0", "1:a0,b0"}));
    helper.release(false);
    ASSERT_TRUE(outcomes.reach(3));
    EXPECT_EQ(outcomes.get(), (std::vector<std::string>{"b0=false", "a0=ok", "a0,b0=false"}));
    EXPECT_TRUE(ranking.waitIdle(1));
}

TEST(NetGuardHelperRanking, AnUnansweredRequestFailsAfterTheLimitAndItsLateAnswerIsNotTakenForTheNext) {
    SKIP_UNLESS_ROOT();
    HelperPlace place;
    FakeHelper helper(place.socket);
    helper.mode = FakeHelper::Mode::hold;
    Outcomes outcomes;
    // A limit a held request's release meets on a loaded machine; two requests here wait it out.
    constexpr double limit = 2;
    NetGuardHelperRanking ranking(place.socket, limit);

    ranking.rank({"a0"}, outcomes.of("a0"));
    ASSERT_TRUE(within(5, [&] { return helper.heldCount() == 1; }));
    // The wish is made while a0 is still held, so it has to wait. The helper does not answer a0,
    // which leaves the limit of 2 seconds as the thing that frees the way.
    ranking.rank({"b0"}, outcomes.of("b0"));  // waits for the first one's answer or its limit
    ASSERT_TRUE(outcomes.reach(1));
    EXPECT_EQ(outcomes.get(), (std::vector<std::string>{"a0=false"}));
    // The next wish went out on a connection made afresh: the old one may be stuck.
    ASSERT_TRUE(within(5, [&] { return helper.heldCount() == 2; })) << testing::PrintToString(helper.requests());
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"1:a0", "2:b0"}));
    // The oldest held request is a0 on connection 1, whose completion was already told false. If
    // this answer were matched to b0, a second outcome would appear below.
    helper.release(true);  // the first request's answer, too late
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(outcomes.get().size(), 1u);
    // This has to come before b0's own limit runs out, which the 100 ms pause above leaves room
    // for.
    helper.release(true);
    ASSERT_TRUE(outcomes.reach(2));
    EXPECT_EQ(outcomes.get().back(), "b0=ok");

    helper.mode = FakeHelper::Mode::silent;
    // Taken before the wish is made, so the measured span covers the whole wait. The check below
    // allows 10 ms of tolerance: 1.99 seconds pass for a limit of 2.
    const auto sent = std::chrono::steady_clock::now();
    ranking.rank({}, outcomes.of(""));
    ASSERT_TRUE(outcomes.reach(3));
    EXPECT_EQ(outcomes.get().back(), "=false");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::duration<double>(limit - 0.01));
}

TEST(NetGuardHelperRanking, NoHelperFailsAndABrokenConnectionIsMadeAgain) {
    SKIP_UNLESS_ROOT();
    HelperPlace place;
    Outcomes outcomes;
    // Made before anything listens on the socket, so a missing helper shows up as a failed request
    // and not as a failed construction.
    NetGuardHelperRanking ranking(place.socket);
    ranking.rank({"a0"}, outcomes.of("a0"));
    ASSERT_TRUE(outcomes.reach(1));
    EXPECT_EQ(outcomes.get().back(), "a0=false");

    // Listens at the path the existing ranking was given; the next request has to connect without
    // a new ranking object.
    FakeHelper helper(place.socket);
    ranking.rank({"a0"}, outcomes.of("a0"));
    ASSERT_TRUE(outcomes.reach(2));
    EXPECT_EQ(outcomes.get().back(), "a0=ok");
    ranking.rank({"a0"}, outcomes.of("a0"));
    ASSERT_TRUE(outcomes.reach(3));

    helper.mode = FakeHelper::Mode::hangUp;
    ranking.rank({"b0"}, outcomes.of("b0"));
    ASSERT_TRUE(outcomes.reach(4));
    EXPECT_EQ(outcomes.get().back(), "b0=false");
    helper.mode = FakeHelper::Mode::answer;
    ranking.rank({}, outcomes.of(""));
    ASSERT_TRUE(outcomes.reach(5));
    EXPECT_EQ(outcomes.get().back(), "=ok");
    // Two requests on connection 1 show that a working connection is reused. The one that was hung
    // up on appears once, so it was not sent again, and the next wish opened connection 2.
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"1:a0", "1:a0", "1:b0", "2:"}));
}

TEST(NetGuardHelperRanking, EndingTellsTheWishesStillOwed) {
    SKIP_UNLESS_ROOT();
    HelperPlace place;
    FakeHelper helper(place.socket);
    helper.mode = FakeHelper::Mode::silent;
    Outcomes outcomes;
    {
        NetGuardHelperRanking ranking(place.socket);
        ranking.rank({"a0"}, outcomes.of("a0"));
        // a0 has to be out at the helper before b0 is wished, so that one is owed an answer and
        // the other is waiting when the ranking ends.
        ASSERT_TRUE(within(5, [&] { return helper.requests().size() == 1; }));
        ranking.rank({"b0"}, outcomes.of("b0"));
        EXPECT_FALSE(ranking.waitIdle(0.1));
    }
    std::vector<std::string> told = outcomes.get();
    // Sorted because the test asks that both are told, not in which order.
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"a0=false", "b0=false"}));
}

TEST(NetGuardHelperRanking, MayBeLetGoFromItsOwnCompletion) {
    // Needs no root: the request is expected to fail, whatever the reason for the refusal.
    TestFolder folder;  // no helper listens here
    auto owner = std::make_unique<NetGuardHelperRanking>(folder / "helper.sock");
    std::atomic<bool> told{false};
    owner->rank({"a0"}, [&](bool ok) {
        EXPECT_FALSE(ok);
        // The completion destroys the object that is calling it, then still writes through its own
        // captures. The ranking must not wait for this call to end, and must keep the function
        // alive until it returns.
        owner.reset();
        told = true;
    });
    EXPECT_TRUE(within(5, [&] { return told.load(); }));
}

}  // namespace
}  // namespace netGuardHelperRankingTest
