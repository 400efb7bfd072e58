/*
 * Carries out requests on fans, memory ceilings and network ranking, and takes these back when
 * nobody keeps asking for them. Fan changes go through the engine, whose callback copies the taken
 * fans into the holdings and saves them; new ceilings join the same holdings before they are
 * written to the kernel. Times stamped by requests and heartbeats are what watchdogTick later
 * compares with its limits. giveBackLeftovers acts on what the constructor loaded, so it has to
 * run before new requests are taken.
 */
#include "VantorCore/Fans/HelperService.hpp"

#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double heartbeatLimit = 30;
constexpr double idleLimit = 120;
constexpr double rankLimit = 60;
constexpr double headroom = 0.8;
constexpr int serious = 2;

// Whole values go out as integers, so 1200.0 becomes 1200 while 1200.5 takes the decimal path.
// Below 9e15, which is under 2^53, the cast is exact; NaN and the infinities fail the first test
// and never reach it.
Compact::Value statusNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9e15)
        return static_cast<std::int64_t>(value);
    return Compact::decimal(value);
}

}  // namespace

// Members are initialised in the order the class declares them: holdings_ needs places_, and
// engine_ starts from the fans that holdings_ has loaded. Keep that order in the header when
// adding members. The time stamps start at construction, so the idle limit also runs for a helper
// that nobody ever calls.
HelperService::HelperService(Places places, std::function<double()> now, std::function<void(const std::string&)> log,
                             std::function<int()> thermalState)
    : places_(std::move(places)),
      now_(std::move(now)),
      log_(std::move(log)),
      thermalState_(std::move(thermalState)),
      holdings_(HelperStateFile::load(places_.state, HelperStateFile::bootId(places_.roots.proc))),
      engine_(places_.sys, holdings_.fans),
      lastHeartbeat_(now_()),
      lastActivity_(now_()),
      rank_(places_.state.parent_path() / "netguard-rank.json", places_.roots.proc, places_.systemBus),
      rankAsked_(now_()) {
    engine_.log = log_;
    rank_.log = log_;
    // The callback holds `this`, so the service must stay at one address while the engine can call
    // it. It keeps the state file in step with each change the engine reports.
    engine_.takenChanged = [this](const std::vector<TakenFan>& taken) {
        holdings_.fans = taken;
        save();
    };
}

void HelperService::save() {
    if (!HelperStateFile::save(places_.state, holdings_)) log_("state file " + places_.state.string() + ": not written");
}

void HelperService::giveBackLeftovers() {
    if (!holdings_.fans.empty()) log_("giving back " + std::to_string(holdings_.fans.size()) + " fan(s) of an earlier run");
    engine_.resetAll();
    liftCeilings();
    if (!rank_.interfaces().empty()) log_("giving back the ranking of an earlier run");
    rank_.clear();
}

std::string HelperService::status() const {
    Compact::List fans;
    for (const FanInfo& fan : engine_.fans()) {
        fans.push_back(Compact::Table{{"id", fan.id},
                                      {"rpm", statusNumber(fan.rpm)},
                                      {"min", statusNumber(fan.minRPM)},
                                      {"max", statusNumber(fan.maxRPM)},
                                      {"target", statusNumber(fan.targetRPM.value_or(0))},
                                      {"manual", fan.manual}});
    }
    // This machine has no force-test flag: the key is absent.
    return Compact::json(Compact::Table{{"version", std::string(FanHelperIDs::version)},
                                        {"fans", std::move(fans)},
                                        {"ftst", nullptr}});
}

HelperService::Outcome HelperService::setFan(std::int64_t fan, const std::string& mode, double rpm) {
    // A fan request counts as a heartbeat as well, so a newly forced fan has the full 30 seconds
    // before the watchdog expects another sign.
    lastHeartbeat_ = lastActivity_ = now_();
    return mode == "manual" ? engine_.setManual(fan, rpm) : engine_.setAuto(fan);
}

bool HelperService::resetAll() { return engine_.resetAll(); }

void HelperService::heartbeat() { lastHeartbeat_ = now_(); }

HelperService::Outcome HelperService::setMemoryLimit(std::int32_t pid, std::int64_t megabytes,
                                                     std::optional<uid_t> caller) {
    lastActivity_ = now_();
    auto refuse = [&](const std::string& message) -> Outcome {
        log_("memory ceiling " + std::to_string(megabytes) + " MB for pid " + std::to_string(pid) + ": refused, " +
             message);
        return {false, message};
    };
    if (!caller || *caller == 0)
        return refuse("caller unknown or root (uid " + (caller ? std::to_string(*caller) : std::string("nil")) + ")");
    // The start time is read along with the owner because a pid alone can pass to another process;
    // the pair identifies the holding below.
    std::optional<std::uint32_t> owner = MemoryCeiling::owner(places_.roots, pid);
    std::optional<std::uint64_t> start = MemoryCeiling::startTicks(places_.roots, pid);
    if (!owner || !start) return refuse("process gone");
    if (*owner != *caller)
        return refuse("process of uid " + std::to_string(*owner) + ", caller uid " + std::to_string(*caller));
    // Zero passes because it asks for the ceiling to be lifted. Negative values are refused here
    // together with 1 to 1023.
    if (megabytes != 0 && megabytes < 1024) return refuse("ceiling under 1 GB");
    std::optional<std::string> leaf = MemoryCeiling::leafOf(places_.roots, pid, *caller);
    if (!leaf) return refuse("kernel: process has no cgroup of its own");

    auto held = std::find_if(holdings_.limited.begin(), holdings_.limited.end(),
                             [&](const HeldCeiling& h) { return h.pid == pid && h.startTicks == *start; });
    if (megabytes != 0 && held == holdings_.limited.end()) {
        // Kept before the kernel is asked, so that a crash in between still lifts it.
        holdings_.limited.push_back({pid, *start, *leaf});
        save();
        // push_back may move the vector's storage, so the iterator is taken again.
        held = std::prev(holdings_.limited.end());
    }
    // Drops the holding and saves. Setting `held` to the end afterwards replaces the iterator that
    // erase made invalid and turns a further call into a no-op.
    auto forget = [&] {
        if (held == holdings_.limited.end()) return;
        holdings_.limited.erase(held);
        held = holdings_.limited.end();
        save();
    };

    if (std::optional<std::string> error = MemoryCeiling::set(places_.roots, *leaf, megabytes)) {
        // The set can fail after memory.max was already written, so a failed new ceiling is
        // undone. When a lift fails the holding stays, and liftCeilings can still reach the leaf
        // later.
        if (megabytes != 0) {
            MemoryCeiling::set(places_.roots, *leaf, 0);
            forget();
        }
        return refuse("kernel: " + *error);
    }
    if (megabytes != 0) {
        std::optional<MemoryCeiling::Limit> limit = MemoryCeiling::get(places_.roots, *leaf);
        // MemoryCeiling::set clamps to `widest`, so a larger request reads back as a different
        // number and is refused here.
        if (!limit || limit->megabytes != megabytes || !limit->fatal) {
            // A ceiling other than the one asked for is not left on the process.
            MemoryCeiling::set(places_.roots, *leaf, 0);
            forget();
            if (!limit) return refuse("kernel accepted, but the limit cannot be read back");
            return refuse("kernel holds " + std::to_string(limit->megabytes) + " MB, fatal " +
                          (limit->fatal ? "true" : "false") + ", not " + std::to_string(megabytes) + " MB");
        }
    } else {
        forget();
    }
    log_("memory ceiling " + std::to_string(megabytes) + " MB for pid " + std::to_string(pid) + ": set");
    return {true, ""};
}

HelperService::Outcome HelperService::setLastRank(const std::vector<std::string>& names) {
    lastActivity_ = now_();
    // An empty list passes this check. Names are limited to ASCII letters and digits, at most 16
    // of them, before they reach the ranking.
    const bool valid = names.size() <= 32 && std::all_of(names.begin(), names.end(), [](const std::string& name) {
        return name.size() <= 16 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    });
    if (!valid) return {false, "not interface names"};
    const std::vector<std::string> before = rank_.interfaces();
    std::optional<std::string> error = rank_.set(names);
    rankAsked_ = now_();
    const std::vector<std::string> after = rank_.interfaces();
    // The lists are compared even when set reported an error, so the log shows what is ranked now;
    // repeated requests with the same result add no line.
    if (before != after) {
        std::string joined;
        for (const std::string& name : after) joined += (joined.empty() ? "" : " ") + name;
        log_("ranked last: " + joined);
    }
    if (error) {
        log_("rank: " + *error);
        return {false, *error};
    }
    return {true, ""};
}

void HelperService::routesChanged() { rank_.recheck(); }

void HelperService::clientJoined() { ++clients_; }

void HelperService::clientLeft() {
    // The count stops at zero, so a surplus call cannot make it negative. The ranking is left
    // alone here; watchdogTick releases it after 60 seconds without a new setLastRank.
    if (clients_ > 0) --clients_;
    if (clients_ == 0) {
        log_("app disconnected: back to automatic");
        engine_.resetAll();
        liftCeilings();
    }
}

bool HelperService::watchdogTick() {
    const double now = now_();
    if (!rank_.interfaces().empty() && now - rankAsked_ > rankLimit) {
        log_("watchdog: no word from the app, ranking released");
        rank_.clear();
    } else {
        // A release that failed is tried again; a route put back is ranked again.
        rank_.recheck();
    }
    std::vector<FanInfo> forced;
    for (const FanInfo& fan : engine_.fans())
        if (fan.manual) forced.push_back(fan);
    if (!forced.empty()) {
        // While a fan is forced each tick renews the activity time, so the 120 idle seconds start
        // only after the last tick that saw one.
        lastActivity_ = now;
        const int thermal = thermalState_();
        // True when each forced fan is aimed at 80 percent of its maximum or more: with a maximum
        // of 2000 rpm, 1600 passes and 1500 does not. A fan without a target passes only if its
        // maximum is not above zero.
        const bool roomy = std::all_of(forced.begin(), forced.end(), [](const FanInfo& fan) {
            if (!fan.targetRPM) return !(headroom * fan.maxRPM > 0);
            return *fan.targetRPM >= headroom * fan.maxRPM;
        });
        const bool watched = clients_ > 0 && now - lastHeartbeat_ <= heartbeatLimit;
        // Forced fans stay forced only with a client connected, a heartbeat no older than 30
        // seconds, and either high targets or a thermal state below 2. At state 2, a fan held at
        // 1500 of 2000 rpm goes back to automatic, while one at 1600 stays.
        if (!(watched && (roomy || thermal < serious))) {
            log_("watchdog: back to automatic (clients " + std::to_string(clients_) + ", thermal " +
                 std::to_string(thermal) + ")");
            engine_.resetAll();
        }
        return false;
    }
    // Held ceilings and rankings keep the helper alive, since it must still be there to take them
    // back.
    if (clients_ > 0 || !holdings_.limited.empty() || !rank_.interfaces().empty()) return false;
    if (now - lastActivity_ > idleLimit) {
        log_("idle, exiting");
        return true;
    }
    return false;
}

void HelperService::terminate() {
    log_("SIGTERM: back to automatic");
    engine_.resetAll();
    liftCeilings();
    rank_.clear();
}

void HelperService::liftCeilings() {
    // With nothing held, neither the state file nor the log is touched.
    if (holdings_.limited.empty()) return;
    const std::size_t count = holdings_.limited.size();
    // Lifting only takes a limit away, so a leaf whose process has ended is lifted too.
    for (const HeldCeiling& held : holdings_.limited) MemoryCeiling::set(places_.roots, held.cgroup, 0);
    holdings_.limited.clear();
    save();
    log_("app gone: " + std::to_string(count) + " memory ceiling(s) lifted");
}
