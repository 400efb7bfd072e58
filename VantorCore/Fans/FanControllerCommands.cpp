// The owner's preset turned into commands to the helper: choosing, applying at once or
// with a slow-down ramp, the heartbeat while fans are forced, the live reading after each
// command, changed settings, and a wake from sleep.

#include "VantorCore/Fans/FanController.hpp"

#include "VantorCore/Fans/FanControllerShared.hpp"
#include "VantorCore/Fans/HeatRule.hpp"

namespace {

constexpr double rampTick = 1.0;
constexpr double heartbeatEvery = 10.0;
constexpr double followEvery = 0.4;
constexpr double followFor = 6.0;
// The ramp looks for fans taken back by the system only after this long.
constexpr double rampGrace = 2.0;

std::vector<int> idsOf(const std::vector<FanInfo>& fans) {
    std::vector<int> ids;
    for (const FanInfo& fan : fans) ids.push_back(fan.id);
    return ids;
}

}  // namespace

std::optional<double> FanController::targetOf(FanPreset preset, const FanInfo& fan) const {
    return Fans::target(preset, fan.minRPM, fan.maxRPM, settings_.boostPercent);
}

void FanController::choose(FanPreset preset) {
    preset_ = preset;
    pendingRestore_.reset();
    heldBack_ = false;
    message_.reset();
    defaultsSet("fanPreset", std::string(Fans::rawValue(preset)));
    if (preset == FanPreset::hot) hot_ = cpuMax_ && *cpuMax_ >= settings_.hotCelsius;
    if (!previewed_) apply(effectivePreset(), lastFans_);
    publish();
}

void FanController::apply(FanPreset preset, const std::vector<FanInfo>& fans) {
    lostTicks_ = 0;
    stopRamp();
    strayTicks_.clear();
    strayTries_.clear();
    heartbeat_.reset();
    if (!ready() || fans.empty()) return;
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy([weak = std::weak_ptr<Shared>(shared_)](const std::string& error) {
        auto shared = weak.lock();
        if (!shared || !shared->self) return;
        shared->self->applyingSince_.reset();
        shared->self->setMessage(error);
    });
    if (!proxy) return;
    applyingSince_ = env_.now();
    startFollow();
    std::map<int, std::optional<double>> targets;
    for (const FanInfo& fan : fans) targets[fan.id] = targetOf(preset, fan);
    if (std::optional<FanRamp> plan = FanRamp::plan(fans, targets, settings_.slowDownSeconds)) {
        std::vector<FanInfo> now, ramped;
        for (const FanInfo& fan : fans) {
            const bool hasLeg = std::any_of(plan->legs.begin(), plan->legs.end(), [&](const FanRamp::Leg& leg) { return leg.fan == fan.id; });
            (hasLeg ? ramped : now).push_back(fan);
        }
        send(preset, now, *proxy);
        startRamp(*plan, preset, std::move(ramped));
        startHeartbeat();
    } else {
        send(preset, fans, *proxy);
        if (preset != FanPreset::automatic) startHeartbeat();
    }
    publish();
}

void FanController::send(FanPreset preset, const std::vector<FanInfo>& fans, FanHelperProtocol& proxy) {
    for (const FanInfo& fan : fans) {
        const std::optional<double> target = targetOf(preset, fan);
        const bool manual = target.has_value();
        proxy.setFan(fan.id, manual ? "manual" : "auto", target.value_or(0),
                     [weak = std::weak_ptr<Shared>(shared_), main = env_.main, manual](bool ok, std::string message) {
                         main([weak, manual, ok, message = std::move(message)] {
                             auto shared = weak.lock();
                             if (!shared || !shared->self) return;
                             FanController& self = *shared->self;
                             if (ok) {
                                 if (manual) self.setMessage(std::nullopt);
                                 return;
                             }
                             self.applyingSince_.reset();
                             self.setMessage(message);
                         });
                     });
    }
}

void FanController::startRamp(const FanRamp& plan, FanPreset preset, std::vector<FanInfo> fans) {
    const Date start = env_.now();
    applyingSince_.reset();
    if (!env_.timer) return;
    ramp_ = env_.timer(rampTick, true, [weak = std::weak_ptr<Shared>(shared_), start, plan, preset, fans] {
        if (auto shared = weak.lock(); shared && shared->self) shared->self->rampStep(start, plan, preset, fans);
    });
}

void FanController::rampStep(Date start, const FanRamp& plan, FanPreset preset, const std::vector<FanInfo>& fans) {
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy({});
    if (!proxy) return;
    const double elapsed = Clock::secondsBetween(start, env_.now());
    if (elapsed < plan.seconds) {
        if (elapsed > rampGrace) {
            for (const FanRamp::Leg& leg : plan.legs) {
                auto shown = std::find_if(shownFans_.begin(), shownFans_.end(), [&](const FanInfo& f) { return f.id == leg.fan; });
                if (shown != shownFans_.end() && !shown->manual) {
                    stopRamp();
                    return;
                }
            }
        }
        if (rampInFlight_ > 0) return;
        for (const FanRamp::Leg& leg : plan.legs) {
            ++rampInFlight_;
            proxy->setFan(leg.fan, "manual", FanRamp::speed(leg, elapsed, plan.seconds),
                          [weak = std::weak_ptr<Shared>(shared_), main = env_.main](bool, std::string) {
                              main([weak] {
                                  if (auto shared = weak.lock(); shared && shared->self)
                                      shared->self->rampInFlight_ = std::max(0, shared->self->rampInFlight_ - 1);
                              });
                          });
        }
        startFollow();
        return;
    }
    ramp_.reset();
    applyingSince_ = env_.now();
    send(preset, fans, *proxy);
    if (preset == FanPreset::automatic) heartbeat_.reset();
    startFollow();
    publish();
}

void FanController::stopRamp() {
    ramp_.reset();
    rampInFlight_ = 0;
}

void FanController::startHeartbeat() {
    if (!env_.timer) return;
    heartbeat_ = env_.timer(heartbeatEvery, true, [weak = std::weak_ptr<Shared>(shared_)] {
        auto shared = weak.lock();
        if (!shared || !shared->self) return;
        if (std::shared_ptr<FanHelperProtocol> proxy = shared->self->helperProxy({})) proxy->heartbeat();
    });
}

void FanController::startFollow() {
    followUntil_ = env_.now() + std::chrono::milliseconds(static_cast<int>(followFor * 1000));
    if (follow_ || !env_.timer || !env_.readFans || !env_.background) return;
    follow_ = env_.timer(followEvery, true, [weak = std::weak_ptr<Shared>(shared_), read = env_.readFans,
                                             background = env_.background, main = env_.main] {
        background([weak, read, main] {
            std::vector<FanInfo> reading = read();
            main([weak, reading = std::move(reading)] {
                if (auto shared = weak.lock(); shared && shared->self) shared->self->followStep(reading);
            });
        });
    });
}

void FanController::followStep(const std::vector<FanInfo>& reading) {
    if (idsOf(reading) == idsOf(lastFans_)) shownFans_ = reading;
    if (env_.now() > followUntil_) {
        shownFans_ = lastFans_;
        follow_.reset();
    }
    publish();
}

void FanController::setSettings(const FanSettings& settings) {
    if (settings == settings_) return;
    const FanSettings old = settings_;
    const FanPreset oldEffective = effectivePreset();
    settings_ = settings;
    if (!previewed_ && env_.defaults) {
        try {
            if (std::optional<UserDefaults> defaults = env_.defaults()) settings_.save(*defaults);
        } catch (const DefaultsError& e) {
            if (env_.log) env_.log(std::string("Tavrin Kelvane fans: ") + e.what());
        }
    }
    if (preset_ == FanPreset::hot && settings_.hotCelsius != old.hotCelsius) {
        hot_ = HeatRule::active(hot_, cpuMax_, settings_.hotCelsius);
    }
    const FanPreset now = effectivePreset();
    if (!previewed_ && (now != oldEffective || (settings_.boostPercent != old.boostPercent && now == FanPreset::boost))) {
        apply(now, lastFans_);
    }
    publish();
}

void FanController::didWake() {
    wokeAt_ = env_.now();
    stopRamp();
    if (settings_.autoAfterSleep && preset_ != FanPreset::automatic && preset_ != FanPreset::hot) {
        choose(FanPreset::automatic);
    } else if (effectivePreset() != FanPreset::automatic && !previewed_) {
        apply(effectivePreset(), lastFans_);
    }
    publish();
}
