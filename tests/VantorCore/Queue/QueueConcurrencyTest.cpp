// Many processes working on one queue at once, as agents' sessions do.

#include "ChildProcess.hpp"
#include "QueueTickets.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace queueConcurrencyTest {
using namespace queuetest;
namespace fs = std::filesystem;

namespace {

// A pipe whose ends are closed with it.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
    void put() const {
        char c = 1;
        while (::write(fds[1], &c, 1) < 0 && errno == EINTR) {
        }
    }
    // Reads one byte; false at the end of the stream.
    bool take() const {
        char c;
        ssize_t n;
        while ((n = ::read(fds[0], &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }
};

std::size_t temporaryFiles(const fs::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".tmp")) ++count;
    }
    return count;
}

}  // namespace

TEST(QueueConcurrency, FiftyProcessesJoiningAtOnceLoseNoTicket) {
    freshQueue();
    const fs::path dir = JobQueue::directory();
    const fs::path queueFile = JobQueue::queueURL(dir);
    constexpr int processes = 50;
    constexpr int joinsEach = 20;

    Pipe joined, release, stopReading;
    ChildGuard reader = startChild([&] {
        stopReading.closeWrite();
        release.closeWrite();  // else the holders would never see the release
        int torn = 0;
        // Reads until the parent closes its end. Only a text not seen just before is
        // decoded: decoding a list of a thousand tickets over and over would take the
        // processor from the joiners on a loaded machine.
        std::optional<std::string> last;
        while (true) {
            pollfd p{stopReading.fds[0], POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break;
            std::optional<std::string> text = Files::read(queueFile);
            if (text && text != last && !JobQueue::decodeTickets(*text)) ++torn;
            last = std::move(text);
            ::usleep(2000);  // leaves the joiners the processor now and then
        }
        return torn == 0 ? 0 : 1;
    });
    stopReading.closeRead();

    std::vector<ChildGuard> holders;
    for (int p = 0; p < processes; ++p) {
        holders.push_back(startChild([&] {
            release.closeWrite();
            const auto self = static_cast<std::int32_t>(::getpid());
            for (int j = 0; j < joinsEach; ++j) {
                JobQueue::join(self, self, "job " + std::to_string(j), "/work/p", false, true, std::nullopt, false,
                               std::nullopt, false, Clock::now());
            }
            joined.put();
            release.take();  // the holder stays alive until the parent has looked
            return 0;
        }));
    }
    release.closeRead();
    for (int p = 0; p < processes; ++p) ASSERT_TRUE(joined.take());

    std::vector<QueueTicket> tickets = JobQueue::load();
    std::set<std::string> unique;
    std::map<std::int32_t, int> perHolder;
    for (const QueueTicket& t : tickets) {
        unique.insert(t.id);
        ++perHolder[t.holder];
    }
    EXPECT_EQ(tickets.size(), static_cast<std::size_t>(processes * joinsEach));
    EXPECT_EQ(unique.size(), tickets.size());
    EXPECT_EQ(perHolder.size(), static_cast<std::size_t>(processes));
    EXPECT_EQ(temporaryFiles(dir), 0u);

    release.closeWrite();
    for (pid_t holder : holders) EXPECT_EQ(waitChild(holder), 0);
    stopReading.closeWrite();
    EXPECT_EQ(waitChild(reader), 0) << "a reader saw a torn queue file";
}

TEST(QueueConcurrency, TwoSlotsNeverRunMoreThanTwoJobs) {
    freshQueue();
    constexpr int holders = 10;
    // Queue time runs a hundred times faster than the clock: the 20 s spacing takes
    // 200 ms, a job of 30 s takes 300 ms, and a waiting holder is abandoned only after
    // 6 s without a step, which even a loaded machine does not reach.
    const double start = Clock::monotonicSeconds();
    auto queueNow = [start] { return at(base + (Clock::monotonicSeconds() - start) * 100.0); };
    Assessment twoSlots;
    twoSlots.recommendedParallelJobs = 2;
    twoSlots.admissionSlots = 2;

    std::vector<ChildGuard> children;
    for (int h = 0; h < holders; ++h) {
        children.push_back(startChild([&] {
            const auto self = static_cast<std::int32_t>(::getpid());
            std::string id = JobQueue::join(self, self, "build", "/work/p", false, true, std::nullopt, false,
                                            std::nullopt, false, queueNow());
            const double giveUp = Clock::monotonicSeconds() + 60;
            for (;;) {
                JobQueue::Step::Kind answer = JobQueue::step(id, twoSlots, std::nullopt, queueNow(), {}).kind;
                if (answer == JobQueue::Step::Kind::go) break;
                if (answer == JobQueue::Step::Kind::cancelled) return 3;
                if (Clock::monotonicSeconds() > giveUp) return 2;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            JobQueue::markLoadSeen(id);
            std::int64_t runningNow = JobQueue::update([](std::vector<QueueTicket>& tickets) {
                return std::count_if(tickets.begin(), tickets.end(), [](const QueueTicket& t) {
                    return t.state == QueueTicket::State::running && !t.forced && !t.runner;
                });
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            JobQueue::finish(id, 0, false, std::nullopt, queueNow(), std::nullopt);
            return runningNow <= 2 ? 0 : 1;
        }));
    }

    std::atomic<bool> done{false};
    std::size_t mostRunning = 0;
    std::thread watcher([&] {
        while (!done) {
            std::vector<QueueTicket> tickets = JobQueue::load();
            std::size_t n = std::count_if(tickets.begin(), tickets.end(),
                                          [](const QueueTicket& t) { return t.state == QueueTicket::State::running; });
            mostRunning = std::max(mostRunning, n);
        }
    });
    for (pid_t child : children) EXPECT_EQ(waitChild(child), 0);
    done = true;
    watcher.join();

    EXPECT_LE(mostRunning, 2u);
    EXPECT_TRUE(JobQueue::load().empty());
    auto history = JobQueue::history(queueNow());
    EXPECT_EQ(history.size(), static_cast<std::size_t>(holders));
    EXPECT_TRUE(std::all_of(history.begin(), history.end(),
                            [](const QueueRecord& r) { return r.result == QueueRecord::Result::done; }));
}

}  // namespace queueConcurrencyTest
