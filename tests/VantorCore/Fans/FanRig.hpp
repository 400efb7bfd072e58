/*
 * Rig's environment() ties the controller's callbacks to a Loop, a Helper and a Service, whose
 * fields a test sets to script answers and reads to check calls. Requests go from the controller
 * through a Link to the one shared Helper, so its records and held replies survive a reconnect.
 * start() has to come before sample(), because it creates the controller. Work posted to the main
 * queue waits for drain() or advance(), so a check made earlier sees the state before delivery.
 */
#pragma once
// A fan controller on a clock the test moves: its main queue and timers run when the
// test advances time, blocking work runs at once, and the helper and the service manager
// are fakes that record what they were asked and answer as the test says.

#include "VantorCore/Fans/FanController.hpp"

#include "TestFolder.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fanRig {

class Loop {
public:
    Date now = Clock::fromSecondsSince1970(1'800'000'000);

    Loop() = default;
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    // A timer's work may hold what holds the timer: dropping the work when the loop goes
    // breaks that circle.
    ~Loop() {
        for (const auto& entry : entries_) entry->work = nullptr;
    }

    void post(std::function<void()> work) { queue_.push_back(std::move(work)); }
    // Work is taken off the queue before it runs because it may post more, which goes to the back
    // and still runs in this drain.
    void drain() {
        while (!queue_.empty()) {
            auto work = std::move(queue_.front());
            queue_.pop_front();
            work();
        }
    }
    // The list and the returned handle share the entry. Destroying the handle just marks it dead,
    // so a timer can be cancelled from inside timer work without touching the list that advance()
    // is going through.
    std::unique_ptr<FanTimer> timer(double seconds, bool repeating, std::function<void()> work) {
        auto entry = std::make_shared<Entry>(Entry{at(seconds), seconds, repeating, std::move(work), true});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }
    // Moves the clock on by `seconds`, running every timer that comes due on the way.
    void advance(double seconds) {
        const Date end = at(seconds);
        // Queued work runs before the first timer is picked, so a timer it starts can still come
        // due within this same advance.
        drain();
        for (;;) {
            std::erase_if(entries_, [](const auto& e) { return !e->live; });
            // Among equal due times the first in the list wins, so such timers run in the order
            // they were made. One due exactly at the end still runs.
            auto next = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
            if (next == entries_.end() || (*next)->due > end) break;
            // This copy keeps the entry alive while it runs: its work may add timers, which can
            // move the vector's storage and leave `next` dangling.
            std::shared_ptr<Entry> entry = *next;
            now = entry->due;
            // The next due time counts from this one, not from the end of the advance, so a 1 s
            // timer fires three times in advance(3), at 1, 2 and 3 s. It is set before the work
            // runs, as is the end of a one-shot timer.
            if (entry->repeating) entry->due = at(entry->seconds);
            else entry->live = false;
            entry->work();
            // What the timer posted runs while the clock still shows that timer's time.
            drain();
        }
        now = end;
        drain();
    }

private:
    struct Entry {
        Date due;
        double seconds;
        bool repeating;
        std::function<void()> work;
        bool live;
    };
    struct Handle : FanTimer {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Handle() override { entry->live = false; }
        std::shared_ptr<Entry> entry;
    };
    Date at(double seconds) const {
        return now + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    }
    std::deque<std::function<void()>> queue_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

struct FanCommand {
    std::int64_t fan;
    std::string mode;
    double rpm;
};

// What the helper was asked, and how it answers.
struct Helper {
    bool reachable = true;
    int connections = 0;
    // Status replies: answered at once with this text, or held when absent.
    std::optional<std::string> status = std::string(R"({"fans":[],"ftst":null,"version":"1.8"})");
    int statusRequests = 0;
    std::vector<FanCommand> commands;
    bool answerFans = true;  // false: setFan replies are held
    std::vector<std::function<void()>> held;
    std::map<std::int64_t, std::string> refusals;  // fan → refusal message
    int heartbeats = 0;
    int resets = 0;
    std::vector<std::vector<std::string>> ranks;
    bool answerRanks = true;
    std::vector<std::pair<std::int32_t, std::int64_t>> limits;
    // Set by each successful connection to the controller's own callback; it is empty until the
    // first one, so call it only after that.
    std::function<void()> invalidate;

    void releaseHeld() {
        // The list is emptied first because a reply may send a new request that is held in turn.
        // That one waits for the next release instead of growing the vector during the loop.
        auto taken = std::move(held);
        held.clear();
        for (auto& reply : taken) reply();
    }
};

class Link final : public FanHelperProtocol {
public:
    explicit Link(std::shared_ptr<Helper> helper) : helper_(std::move(helper)) {}
    void status(std::function<void(std::string)> reply) override {
        ++helper_->statusRequests;
        // Presence is tested when the request arrives. A held reply carries the fixed text without
        // fans, even if a status has been set since.
        if (helper_->status) reply(*helper_->status);
        else helper_->held.push_back([reply] { reply(R"({"fans":[],"ftst":null,"version":"1.8"})"); });
    }
    void setFan(std::int64_t fan, std::string mode, double rpm, std::function<void(bool, std::string)> reply) override {
        // Recorded before the refusal is looked up, so refused commands count as sent too.
        helper_->commands.push_back({fan, mode, rpm});
        auto refusal = helper_->refusals.find(fan);
        const bool ok = refusal == helper_->refusals.end();
        // The speed loses its fraction: fan 0 at 3900.7 in manual mode answers "fan 0: 3900 rpm".
        // A held reply keeps the outcome worked out here, whatever is changed in the refusals
        // later.
        std::string message = ok ? "fan " + std::to_string(fan) + ": " + (mode == "manual" ? std::to_string(static_cast<long long>(rpm)) + " rpm" : "auto")
                                 : refusal->second;
        if (helper_->answerFans) reply(ok, message);
        else helper_->held.push_back([reply, ok, message] { reply(ok, message); });
    }
    void resetAll(std::function<void(bool)> reply) override {
        ++helper_->resets;
        reply(true);
    }
    void heartbeat() override { ++helper_->heartbeats; }
    void setMemoryLimit(std::int32_t pid, std::int64_t megabytes, std::function<void(bool, std::string)> reply) override {
        helper_->limits.emplace_back(pid, megabytes);
        reply(true, "");
    }
    void setLastRank(std::vector<std::string> names, std::function<void(bool, std::string)> reply) override {
        helper_->ranks.push_back(names);
        if (helper_->answerRanks) reply(true, "");
        else helper_->held.push_back([reply] { reply(true, ""); });
    }

private:
    std::shared_ptr<Helper> helper_;
};

struct Service final : FanHelperService {
    Status state = Status::enabled;
    // What the service reports after an install; absent: unchanged.
    std::optional<Status> afterInstall;
    std::optional<std::string> installFailure;
    std::optional<std::string> restartRefusal;
    bool current = true;
    bool currentAfterRestart = true;
    int installs = 0, restarts = 0, statusReads = 0;

    Status status() override {
        ++statusReads;
        return state;
    }
    std::optional<std::string> install() override {
        ++installs;
        // The new state applies even when a failure is returned, so a test can combine the two.
        if (afterInstall) state = *afterInstall;
        return installFailure;
    }
    std::optional<std::string> restart() override {
        ++restarts;
        // A refused restart leaves `current` alone. With currentAfterRestart false, a restart
        // succeeds and the program is still reported as out of date.
        if (!restartRefusal) current = currentAfterRestart;
        return restartRefusal;
    }
    bool programCurrent() override { return current; }
};

// Two fans with the range the tests use throughout.
inline std::vector<FanInfo> twoFans(double rpm = 2000, bool manual = false, std::optional<double> target = std::nullopt) {
    return {FanInfo(0, rpm, 1200, 5700, target, manual), FanInfo(1, rpm, 1200, 5700, target, manual)};
}

// The environment's callbacks hold a pointer to this rig, so it must stay in place; the loop's
// deleted copying ensures that. The controller is declared last and so destroyed first, while the
// loop and the helper it uses still exist.
struct Rig {
    TestFolder folder;
    Loop loop;
    std::shared_ptr<Helper> helper = std::make_shared<Helper>();
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::vector<std::string> logged;
    std::vector<FanInfo> liveFans;
    std::unique_ptr<FanController> fans;

    std::optional<UserDefaults> defaults() const { return UserDefaults::open("com.plorva.TavrinVantor", folder.path()); }

    FanControllerEnvironment environment() {
        FanControllerEnvironment env;
        env.now = [this] { return loop.now; };
        env.main = [this](std::function<void()> work) { loop.post(std::move(work)); };
        env.background = [](std::function<void()> work) { work(); };
        env.timer = [this](double seconds, bool repeating, std::function<void()> work) {
            return loop.timer(seconds, repeating, std::move(work));
        };
        env.connect = [this](std::function<void()> invalidated) -> std::unique_ptr<FanHelperProtocol> {
            if (!helper->reachable) return nullptr;
            ++helper->connections;
            helper->invalidate = invalidated;
            return std::make_unique<Link>(helper);
        };
        env.service = service;
        env.readFans = [this] { return liveFans; };
        env.defaults = [this] { return defaults(); };
        env.log = [this](const std::string& line) { logged.push_back(line); };
        return env;
    }

    FanController& start() {
        fans = std::make_unique<FanController>(environment());
        loop.drain();
        return *fans;
    }
    // One monitor sample, then whatever it sent is answered.
    void sample(const std::vector<FanInfo>& reading, std::optional<double> celsius = 50, double after = 3) {
        // Time moves before the reading is handed over, so timers due in between act on the
        // previous sample.
        loop.advance(after);
        fans->update(reading, celsius);
        loop.drain();
    }
    // Taking also clears, so each check sees just the commands sent since the last take.
    std::vector<FanCommand> takeCommands() {
        auto taken = std::move(helper->commands);
        helper->commands.clear();
        return taken;
    }
};

}  // namespace fanRig
