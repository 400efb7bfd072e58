#pragma once
// Drives the live activity a paired phone shows of the AI work on this machine: for each
// device that wants one, it starts, updates and ends the activity through the relay, with
// the current progress sealed under the device's key. It keeps per device only what it
// last showed, so an update goes out when the progress changed (at most every 15 s, at
// once when something starts waiting) or every 20 minutes, not on every tick; an activity
// ends after 10 quiet minutes, with no items, or after 7 hours. The phone's activity token
// arrives through the relay's inbox (LiveTokenIntake). Token changes of "push.json" hold
// its file lock; the notifier's own lock is never held at the same time.

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"
#include "VantorCore/Quota/AIQuota.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LiveNotifier {
public:
    enum class Event { start, update, end };

    struct Shown {
        std::string signature;
        Date sent{};
        Date started{};
        bool waiting = false;
    };

    struct Action {
        std::string device;
        RemotePushRegistration registration;
        Event event = Event::start;
        std::string token;
    };

    // A script activity of the notch companion, as far as the progress needs it.
    struct Activity {
        std::string id;
        bool running = false;
        std::optional<std::int64_t> percent;
        std::string title;
        std::optional<std::string> detail;
        Date updated{};
    };

    struct Seams {
        std::function<Date()> now;
        std::function<bool()> enabled;
        std::function<std::vector<PushNotifier::Registration>()> entries;
        PushNotifier::Transport transport;
    };

    static constexpr double updateGap = 15;
    static constexpr double refreshGap = 1200;
    static constexpr double quietPeriod = 600;
    static constexpr double maxLife = 25'200;
    static constexpr double tokenWait = 600;

    explicit LiveNotifier(std::function<LiveProgress()> progress);
    LiveNotifier(std::function<LiveProgress()> progress, Seams seams);

    // One tick: plans and hands the requests on; never waits for the network.
    void tick();
    std::vector<Action> plan(const LiveProgress& progress, const std::vector<PushNotifier::Registration>& registrations);
    void forget(const std::string& device);

    static std::string_view eventText(Event event);
    // The progress with its extra (the lowest quota below `quotaLow`, the queue) and, when
    // nothing is unfinished, the first running activity with a percent as a script item.
    static LiveProgress withExtras(LiveProgress progress, const std::vector<AIQuota::Provider>& quota, int quotaLow,
                                   std::int64_t queued, const std::vector<Activity>& activities, Date now);
    // For a start the start token, otherwise the activity token, is emptied while it is `token`.
    static void clearToken(Event event, const std::string& token, RemotePushRegistration& registration);

private:
    struct State {
        std::mutex lock;
        std::map<std::string, Shown> shown;
        std::optional<Date> quietSince;
    };
    static void answered(const std::weak_ptr<State>& state, std::optional<long> status, Event event,
                         const std::string& device, const std::string& token);

    std::function<LiveProgress()> progress_;
    Seams seams_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
