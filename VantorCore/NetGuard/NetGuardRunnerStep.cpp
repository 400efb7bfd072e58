/*
 * Drives the guard: each step refreshes the services, tells the engine which links are present,
 * takes a waiting command, counts traffic and then either starts a round of probes or settles.
 * Probes run outside the core's queue and gather results in a shared Round; the last one sends
 * them back to the queue, where collect records them and settles. Settling lets the engine decide,
 * records its events, applies and verifies the ranking and publishes. `probing` keeps a second
 * round from starting while one is out.
 */
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/NetGuard/NetGuardRunnerCore.hpp"

#include <algorithm>

namespace NetGuardRunnerStep {
namespace {

// Seconds between two steps that show the machine slept.
constexpr double sleptAfter = 30.0;
// The start window in which a missing interface is not yet counted.
constexpr double startWindow = 60.0;
// A service list this young is used again.
constexpr double servicesKeep = 2.0;

const NetGuardService* serviceWithId(const std::vector<NetGuardService>& services, const std::string& id) {
    auto found = std::find_if(services.begin(), services.end(), [&](const NetGuardService& s) { return s.id == id; });
    return found == services.end() ? nullptr : &*found;
}

// The results of one probe round, filled from the probes' threads.
struct Round {
    std::mutex lock;
    std::vector<std::pair<std::string, NetGuardResult>> list;
    // Calls of `finish` still to come; the one that brings it to zero delivers the list.
    std::size_t pending = 0;
};

}  // namespace
}  // namespace NetGuardRunnerStep

void NetGuardRunner::Core::step(double t) {
    using namespace NetGuardRunnerStep;
    if (!engine.config().enabled) {
        // Kept current while disabled, so that the first step after enabling does not take the
        // disabled time for sleep.
        lastTick = t;
        return;
    }
    if (lastTick && t - *lastTick > sleptAfter) {
        engine.woke(t);
        // Makes the cached list infinitely old, so the next line reads the services anew after
        // sleep.
        servicesRead = minusInfinity;
    }
    readServices(false);
    NetGuardConfig merged = engine.config().merged(services);
    if (!(merged == engine.config())) {
        engine.update(std::move(merged));
        writeConfig();
    }
    if (!lastTick) engine.starting(t, startWindow);
    for (const NetGuardLink& link : engine.config().links) {
        bool present = std::any_of(services.begin(), services.end(),
                                   [&](const NetGuardService& s) { return s.id == link.id && s.present; });
        engine.presence(link.id, present, t);
    }
    // Comes after the merge and the presence calls, so a command is judged against the links as
    // this step found them.
    takeCommand();
    countUsage();
    if (probing) {
        // While probes are out only the ranking is renewed; the regular decision waits for
        // collect.
        applyRanking(false);
    } else if (std::vector<std::string> due = engine.due(t); due.empty()) {
        settle(t);
    } else {
        startRound(due);
    }
    lastTick = t;
}

const std::vector<NetGuardService>& NetGuardRunner::Core::readServices(bool force) {
    double t = env.now();
    if (!force && t - servicesRead < NetGuardRunnerStep::servicesKeep) return services;
    std::vector<NetGuardService> read = env.services();
    // An empty reading does not replace a known list, so the links do not all vanish when one
    // reading returns nothing.
    if (!read.empty() || services.empty()) services = std::move(read);
    servicesRead = env.now();
    return services;
}

void NetGuardRunner::Core::startRound(const std::vector<std::string>& due) {
    using namespace NetGuardRunnerStep;
    probing = true;
    auto results = std::make_shared<Round>();
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> checks;  // id, (interface, portal)
    for (const std::string& id : due) {
        const NetGuardService* service = serviceWithId(services, id);
        if (service && service->present) {
            auto state = engine.states().find(id);
            // The portal check is left out only for a link whose last known health is ok; a link
            // without a state gets it.
            bool portal = state == engine.states().end() || state->second.health != NetGuardHealth::ok;
            checks.push_back({id, {service->bsd, portal}});
        } else {
            // Needs no probe and no lock, as no probe has been handed out yet.
            results->list.emplace_back(id, NetGuardResult::absent);
        }
    }
    const std::uint64_t number = round;
    // A slow probe does not keep the core alive; if the core is gone, its results are dropped.
    std::weak_ptr<Core> weak = weak_from_this();
    // The last probe to finish hands the round back to the queue.
    auto finish = [weak, results, number] {
        std::vector<std::pair<std::string, NetGuardResult>> list;
        {
            std::lock_guard lock(results->lock);
            if (--results->pending != 0) return;
            list = results->list;
        }
        if (std::shared_ptr<Core> core = weak.lock()) {
            Core* raw = core.get();
            raw->queue.async([raw, number, list = std::move(list)] { raw->collect(number, list); });
        }
    };
    {
        std::lock_guard lock(results->lock);
        // With two checks this is 3: even if both probes end while the loop still runs, the count
        // stops at 1 and the call after the loop delivers. With no checks it is 1, and that call
        // alone delivers the absent links.
        results->pending = checks.size() + 1;  // one more for the hand-out below
    }
    for (auto& [id, how] : checks) {
        probes([env = env, results, finish, id = id, how = how] {
            NetGuardResult result = env.check(how.first, how.second);
            {
                std::lock_guard lock(results->lock);
                results->list.emplace_back(id, result);
            }
            finish();
        });
    }
    finish();
}

void NetGuardRunner::Core::collect(std::uint64_t number, const std::vector<std::pair<std::string, NetGuardResult>>& results) {
    // A round started before stop() comes back to a runner that no longer publishes it.
    if (number != round) return;
    probing = false;
    double t = env.now();
    for (const auto& [id, result] : results) engine.record(id, result, t);
    settle(t);
}

void NetGuardRunner::Core::settle(double t) {
    // Copied first because decide may itself change the pin or the pause; comparing afterwards
    // shows whether the configuration must be saved.
    std::optional<std::string> pinned = engine.config().pinned;
    bool paused = engine.config().paused;
    std::vector<NetGuardEvent> events = engine.decide(t, env.date());
    if (engine.config().pinned != pinned || engine.config().paused != paused) writeConfig();
    for (const NetGuardEvent& e : events) recordEvent(e);
    applyRanking(false);
    verifyRanking(t);
    // Last, so the status already shows the outcome of the ranking and the episodes begun by the
    // events.
    publish();
}

void NetGuardRunner::Core::takeCommand() {
    std::optional<NetGuardCommand> command = NetGuardFiles::take(directory, env.date());
    if (!command) return;
    // A refused command ends here, with nothing changed or saved.
    if (command->refusal(makeStatus())) return;
    NetGuardConfig config = command->applied(engine.config());
    refused = false;
    changedAt = env.now();
    engine.update(std::move(config));
    writeConfig();
    if (engine.config().paused) applyRanking(true);
    for (const NetGuardEvent& e : engine.decide(env.now(), env.date())) recordEvent(e);
    applyRanking(false);
    publish();
}

// An enabled configuration is first merged with a freshly read service list, whatever the age of
// the cached one; a disabled one is taken as given. Publishing a disabled configuration removes
// the status file.
void NetGuardRunner::Core::setConfig(NetGuardConfig config) {
    if (config.enabled) config = config.merged(readServices(true));
    engine.update(std::move(config));
    writeConfig();
    if (!engine.config().enabled || engine.config().paused) applyRanking(true);
    publish();
}
