#pragma once
// The session host's notices for paired devices, started with the host and drained when it
// stops: every 60 s (first after 60 s), while remote access is on and a device is
// registered, the latest snapshot (at most 180 s old) decides the overload and low-disk
// pushes and ticks the drive-health notices; every 60 s (first after 45 s) the AI
// notices look at the quotas, the AI queue, the notch companion's script lines and the
// watched TestFlight builds (polled on a thread of their own, one poll at a time) for the
// devices that asked for them; the
// power notices run on their own; a command that ends in a session is pushed; the run
// mark records this run for the watchdog's count of unexpected ends.

#include "LinkCore/AIPush.hpp"
#include "LinkCore/CommandNotice.hpp"
#include "LinkCore/DiskHealthPush.hpp"
#include "LinkCore/LiveNotifier.hpp"
#include "LinkCore/PowerPush.hpp"
#include "LinkCore/PushRules.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Companion/NotchActivities.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class RepeatingTimer;

class HostNotices {
public:
    struct Seams {
        std::function<bool()> enabled;                                // remote access on
        std::function<bool()> anyRegistered;                          // a device with a token
        std::function<std::optional<VantorSnapshot>()> snapshot;      // status.json, 180 s at most
        std::function<double()> lowDiskGB;                            // the owner's threshold
        std::function<AIQuota()> quotas;                              // the cached readings
        std::function<void()> refreshQuotas;                          // a re-read, on a thread of its own
        std::function<std::vector<QueueRecord>(Date)> history;         // newest first
        std::function<std::int64_t(Date)> queueShown;                 // the jobs the queue shows
        std::function<std::vector<NotchActivity>(Date)> activities;   // the notch companion's lines
        std::function<std::vector<TestFlightWatch>(Date)> watches;    // the TestFlight watches
        std::function<std::vector<TestFlightWatch>(Date)> pollWatches;  // asks App Store Connect
        std::optional<std::filesystem::path> aiState;                 // "ai-push.json"
        PushNotifier::Transport transport;                            // the relay's HTTP
        std::optional<std::filesystem::path> remoteFolder;
        PushRules::Seams rules;
        DiskHealthPush::Seams disks;
        PowerPush::Seams power;
    };

    HostNotices();
    explicit HostNotices(Seams seams);
    ~HostNotices();

    // Marks the run, starts the 60-s check and the power notices.
    void start();
    // The end of the run: power notices on the way get up to `seconds`; the run mark says
    // "stopped". Safe to call from a signal's queue while other stop steps run beside it.
    void stop(double seconds);
    // A command that ended in a session.
    void commandFinished(const CommandNotice::Finished& finished);
    // One run of the 60-s check.
    void check();
    // One run of the AI notices' check.
    void checkAI();

    // What the live activity and the session notices read: the live sessions merged with
    // the multiplexer's terminals, the sessions with their project keys, and the terminals.
    struct LiveSources {
        std::function<std::vector<LiveProgressItem>()> items;
        std::function<std::vector<std::pair<std::string, LiveProgressItem>>()> sessions;
        std::function<std::vector<QuilloTerminal>()> terminals;
    };
    // A paired device opened a view of the screen (its push token when it has one).
    void screenOpened(const std::string& viewer, const std::optional<std::string>& token);

    // Every 10 s (first after 10 s): the live activity, then the session notices.
    void startLive(LiveSources sources);
    // One run of it.
    void checkLive();

    // The project key the live sessions name a working folder by: links resolved, every
    // character but an ASCII letter or digit made "-".
    static std::string projectKey(const std::string& folder);
    // The keys of the blocked Claude terminals at a top-level address with a working folder.
    static std::set<std::string> blockedKeys(const std::vector<QuilloTerminal>& terminals);

    // `lowDiskGB` of the product's defaults, 15 when it is below 1 or unset.
    static double lowDiskThreshold();

    // The notch companion's lines as the script notices and the live activity take them.
    static std::vector<AIPush::Script> scripts(const std::vector<NotchActivity>& lines);
    static std::vector<LiveNotifier::Activity> liveActivities(const std::vector<NotchActivity>& lines);

private:
    Seams seams_;
    std::filesystem::path folder_;
    PushRules rules_;
    DiskHealthPush disks_;
    PowerPush power_;
    AIPush ai_;
    std::shared_ptr<std::atomic<bool>> refreshing_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> polling_{false};
    std::thread buildsPoll_;
    SerialQueue checks_{"host.notices"};
    std::unique_ptr<RepeatingTimer> timer_;
    std::unique_ptr<RepeatingTimer> aiTimer_;
    LiveSources live_;
    std::unique_ptr<LiveNotifier> liveNotifier_;
    std::unique_ptr<RepeatingTimer> liveTimer_;
};
