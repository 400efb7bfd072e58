/*
 * Drives a RunnerWatch against made-up machines, a settable config and a fixed clock, and checks
 * which offers it saves and which links it makes and closes. Watched hands the watch its callbacks
 * through parts(), so a round reads the config, asks a FakeClient for the answer held in Machines
 * and ends in the saved list. The first three tests call refresh() on their own thread and read
 * the results right after it; the last one starts background rounds, which is why the shared lists
 * have mutexes. Watched is declared before the watch, since the callbacks point into it and it has
 * to be destroyed last.
 */
#include "TermCore/Runners/RunnerWatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace runnerWatchTest {
namespace {

// The machines the watch talks to: each answers from `replies` (nothing: silent), and every
// link made, asked and closed is written down.
struct Machines {
    std::mutex mutex;
    std::map<std::string, std::optional<RunnerOfferReply>> replies;
    std::vector<std::string> log;

    void note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        // Handing out the log also empties it, so an expectation sees only what happened since the
        // previous call.
        return std::exchange(log, {});
    }
};

class FakeClient : public RunnerOffering {
public:
    FakeClient(Machines& machines, RunnerTarget target) : machines_(machines), target_(std::move(target)) {
        machines_.note("make " + target_.macID + " " + target_.name);
    }
    std::optional<RunnerOfferReply> offer(double) override {
        std::lock_guard lock(machines_.mutex);
        // Looking up an id without a reply inserts an empty optional, which stands for the silent
        // machine. The mutex is already held here, so this must not call note(), which would lock
        // it a second time.
        return machines_.replies[target_.macID];
    }
    void close() override { machines_.note("close " + target_.macID); }

private:
    Machines& machines_;
    RunnerTarget target_;
};

struct Watched {
    Machines machines;
    RunnersConfig config;
    std::mutex savedMutex;
    std::condition_variable savedChanged;
    std::vector<std::vector<RunnerOffer>> saved;
    Date now = Clock::fromSecondsSince1970(1'700'000'000);

    RunnerWatch::Parts parts() {
        // The callbacks hold `this` and read `config` and `now` when called, so a test can change
        // the config between rounds without building a new watch.
        return {[this] { return config; },
                [this](const RunnerTarget& t) { return std::make_unique<FakeClient>(machines, t); },
                [this] { return now; },
                [this](const std::vector<RunnerOffer>& offers) {
                    std::lock_guard lock(savedMutex);
                    saved.push_back(offers);
                    savedChanged.notify_all();
                }};
    }
    std::size_t rounds() {
        std::lock_guard lock(savedMutex);
        return saved.size();
    }
};

RunnerTarget target(std::string id, std::string name, char key = 'k') {
    return {std::move(id), std::move(name), {std::string(32, key)}, std::nullopt};
}

RunnerOfferReply reply(bool free, std::string reason, std::int64_t ceiling = 0) {
    // The runner's own name is a text that no config here uses, so an offer that took its name
    // from the reply would fail the comparison.
    return RunnerOfferReply::make(free, std::move(reason), {"simulator"}, "name the runner gives", "1.0", ceiling);
}

TEST(RunnerWatch, WritesTheEmptyListOnceWhileInactive) {
    Watched w;
    RunnerWatch watch(w.parts());
    watch.refresh();
    watch.refresh();
    ASSERT_EQ(w.rounds(), 1u);
    EXPECT_TRUE(w.saved[0].empty());

    w.config = {true, {}};  // on, but no machine: still inactive
    watch.refresh();
    EXPECT_EQ(w.rounds(), 1u);

    w.config = {true, {target("m-1", "Studio")}};
    watch.refresh();
    // Switching off closes the link and saves one more empty list; the refresh after that adds
    // nothing. The saves are then empty, Studio, empty: 3 in all.
    w.config.enabled = false;
    watch.refresh();
    watch.refresh();
    ASSERT_EQ(w.rounds(), 3u);
    EXPECT_TRUE(w.saved[2].empty());
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"make m-1 Studio", "close m-1"}));
}

TEST(RunnerWatch, ListsEveryMachineOnceInOrderWithTheConfiguredName) {
    Watched w;
    w.machines.replies["m-1"] = reply(true, "free", 8192);
    w.machines.replies["m-3"] = reply(false, "onBattery");
    // m-1 is listed twice and the first entry wins, so 4 entries give 3 offers.
    w.config = {true, {target("m-1", "Studio"), target("m-2", "Silent"), target("m-1", "Second listing"),
                       target("m-3", "Laptop")}};
    RunnerWatch watch(w.parts());
    watch.refresh();
    ASSERT_EQ(w.rounds(), 1u);
    const std::vector<RunnerOffer>& offers = w.saved[0];
    ASSERT_EQ(offers.size(), 3u);

    EXPECT_EQ(offers[0], (RunnerOffer{"m-1", "Studio", true, {"simulator"}, w.now, "free", 8192}));
    EXPECT_EQ(offers[1], (RunnerOffer{"m-2", "Silent", false, {}, w.now, "no link", std::nullopt}));
    // The reply's ceiling of 0 is listed as no ceiling at all, not as a ceiling of zero.
    EXPECT_EQ(offers[2], (RunnerOffer{"m-3", "Laptop", false, {"simulator"}, w.now, "onBattery", std::nullopt}));
}

TEST(RunnerWatch, KeepsLinksWhileTheirEntryStaysAndReplacesThemWhenItChanges) {
    Watched w;
    w.config = {true, {target("m-1", "Studio"), target("m-2", "Mini")}};
    RunnerWatch watch(w.parts());
    watch.refresh();
    watch.refresh();
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"make m-1 Studio", "make m-2 Mini"}));

    w.config.runners[0].name = "Studio 2";  // renamed
    watch.refresh();
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"close m-1", "make m-1 Studio 2"}));
    EXPECT_EQ(w.saved.back()[0].name, "Studio 2");

    // Only the key differs now, so the log shows the same id and name closed and made again.
    w.config.runners[1].key = {std::string(32, 'x')};  // paired anew
    watch.refresh();
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"close m-2", "make m-2 Mini"}));

    w.config.runners.pop_back();  // removed
    watch.refresh();
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"close m-2"}));
    ASSERT_EQ(w.saved.back().size(), 1u);

    watch.stop();
    EXPECT_EQ(w.machines.taken(), (std::vector<std::string>{"close m-1"}));
    // Two rounds with the first config and one after each of the three changes make 5.
    EXPECT_EQ(w.rounds(), 5u);  // stopping writes nothing
}

TEST(RunnerWatch, StartedRunsARoundAtOnceAndThenEveryInterval) {
    Watched w;
    w.config = {true, {target("m-1", "Studio")}};
    RunnerWatch watch(w.parts());
    watch.interval = 0.05;
    watch.start();
    watch.start();
    std::unique_lock lock(w.savedMutex);
    // The predicate reads `saved` directly because the lock is held; rounds() would lock the same
    // mutex again. The 20 seconds are only an upper bound for a slow machine, as three rounds at
    // 0.05 seconds take far less.
    EXPECT_TRUE(w.savedChanged.wait_for(lock, std::chrono::seconds(20), [&] { return w.saved.size() >= 3; }));
    // A round needs this mutex to save its list, so it is released before stop(), and rounds()
    // below locks it too.
    lock.unlock();
    watch.stop();
    // Counted after stop(), so a background round still running would push the total past the
    // single one that refresh() adds.
    std::size_t after = w.rounds();
    watch.refresh();
    EXPECT_EQ(w.rounds(), after + 1);
}

}  // namespace
}  // namespace runnerWatchTest
