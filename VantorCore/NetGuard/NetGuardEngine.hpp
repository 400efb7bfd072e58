#pragma once
// The decision core of the internet guard: fed with the configuration, the presence of
// each link's interface and the outcome of each probe, it says which links are due for a
// probe, which link should carry the traffic, and what happened. It does no input or
// output; every `now` is seconds on a clock that keeps counting during sleep, every
// `date` wall-clock time (for the time limits of pins and pauses, and as event stamps).

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardEvent.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

class NetGuardEngine {
public:
    // What the engine knows of one link.
    struct LinkState {
        NetGuardHealth health = NetGuardHealth::unknown;
        int failures = 0;              // failed answers in a row
        int successes = 0;             // successful answers in a row
        std::optional<double> okSince;  // first success of the current run
        std::optional<double> lastProbe;  // none: probe at once
        double penalizedUntil = 0;     // passed over as a backup until then
        double graceUntil = 0;         // failed and portal answers not counted until then
        double wakingUntil = 0;        // a missing interface not counted until then

        bool operator==(const LinkState&) const = default;
    };

    // Recent failovers are counted over these spans to lengthen the return hold.
    static constexpr double flapWindow = 600;
    static constexpr double flapStable = 1800;

    explicit NetGuardEngine(NetGuardConfig config = {});

    const NetGuardConfig& config() const { return config_; }
    const std::map<std::string, LinkState>& states() const { return states_; }
    const std::optional<std::string>& active() const { return active_; }
    bool everythingDown() const { return everythingDown_; }

    // Takes a new configuration; forgets links no longer configured; a guard switched
    // off or paused uses no link.
    void update(NetGuardConfig config);
    // The first tick: interfaces missing within `window` seconds are not counted, and no
    // allDown without a link in use comes before now + window.
    void starting(double now, double window);
    // After a sleep: every link is probed at once and failures are not counted for
    // `grace` seconds; health and penalties are kept.
    void woke(double now);
    // Whether the link's interface is there now.
    void presence(const std::string& id, bool present, double now);
    // Applies one probe result; a link not configured is ignored.
    void record(const std::string& id, NetGuardResult result, double now);
    // The enabled links to probe now, in priority order.
    std::vector<std::string> due(double now) const;
    // Chooses the link in use; gives the events of this step in the order they happened.
    std::vector<NetGuardEvent> decide(double now, Date date);
    // How long a higher-priority link must have been healthy before a return: longer
    // while the guard has been switching often.
    double returnHold(double now) const;

private:
    LinkState stateOf(const std::string& id) const;
    NetGuardHealth healthOf(const std::string& id) const;
    bool unhealthy(const std::string& id) const;
    bool configured(const std::string& id) const;
    std::vector<const NetGuardLink*> enabledLinks() const;
    const NetGuardLink* enabledLink(const std::optional<std::string>& id) const;
    void leaveUnhealthy(double now, Date date, std::vector<NetGuardEvent>& events);
    void keepOrReturn(double now, Date date, std::vector<NetGuardEvent>& events);
    void chooseFirst(double now, Date date, std::vector<NetGuardEvent>& events);

    NetGuardConfig config_;
    std::map<std::string, LinkState> states_;
    std::optional<std::string> active_;
    bool everythingDown_ = false;
    std::vector<double> failovers_;
    std::optional<double> startedAt_;
};
