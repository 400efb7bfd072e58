#pragma once
// A network for the internet guard's runner to run against: links, probe answers, the
// ranking it is asked for, the primary interface and traffic counters, all set by the
// test, on a clock the test moves.

#include "VantorCore/NetGuard/NetGuardEnvironment.hpp"
#include "VantorCore/NetGuard/NetGuardRunner.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeNetwork {
public:
    struct Check {
        std::string interface;
        bool portal;
    };

    // The clock: seconds that keep counting, and the wall clock moving with them.
    double now = 10000;
    Date start = Clock::fromSecondsSinceReference(800000000);

    std::vector<NetGuardService> services;
    std::map<std::string, NetGuardResult> answers;  // by interface; ok when not set
    std::vector<Check> checks;
    std::vector<std::vector<std::string>> ranks;
    bool rankWorks = true;
    // The primary interface; a ranking that works moves it to the first present link
    // not ranked down, unless the system is to ignore the ranking.
    std::optional<std::string> primary;
    bool follows = true;
    std::map<std::string, std::uint64_t> counters;
    int serviceReads = 0;

    // While held, every probe waits until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits until `count` probes have returned.
    bool waitForAnswers(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answered_ >= count; });
    }

    Date date() const { return start + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(now - 10000)); }

    NetGuardEnvironment environment() {
        NetGuardEnvironment env;
        env.services = [this] {
            std::lock_guard lock(mutex_);
            ++serviceReads;
            return services;
        };
        env.check = [this](const std::string& interface, bool portal) {
            std::unique_lock lock(mutex_);
            checks.push_back({interface, portal});
            changed_.wait(lock, [&] { return !held_; });
            ++answered_;
            changed_.notify_all();
            auto found = answers.find(interface);
            return found == answers.end() ? NetGuardResult::ok : found->second;
        };
        env.rank = [this](const std::vector<std::string>& interfaces, std::function<void(bool)> done) {
            bool works;
            {
                std::lock_guard lock(mutex_);
                ranks.push_back(interfaces);
                works = rankWorks;
                if (works && follows) {
                    for (const NetGuardService& s : services) {
                        if (!s.present || std::find(interfaces.begin(), interfaces.end(), s.bsd) != interfaces.end()) continue;
                        primary = s.bsd;
                        break;
                    }
                }
            }
            done(works);
        };
        env.primary = [this] {
            std::lock_guard lock(mutex_);
            return primary;
        };
        env.counters = [this] {
            std::lock_guard lock(mutex_);
            return counters;
        };
        env.now = [this] {
            std::lock_guard lock(mutex_);
            return now;
        };
        env.date = [this] {
            std::lock_guard lock(mutex_);
            return date();
        };
        return env;
    }

    // Moves the clock and lets the runner take its step.
    void stepTo(NetGuardRunner& runner, double t) {
        {
            std::lock_guard lock(mutex_);
            now = t;
        }
        runner.tick();
        settle(runner);
    }

    // Waits until the work the last step handed on (a probe round's collection, then the
    // ranking's answer) has run.
    static void settle(NetGuardRunner& runner) {
        runner.config();
        runner.config();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::size_t answered_ = 0;
};

// Probes run at once, on the runner's queue: a round is collected right after its step.
inline void probeInline(std::function<void()> work) { work(); }
