// What the controller does with each sample: a steady fan list, the restore at launch,
// the first command once the fans are known, the hot preset's heat rule, the wait for a
// command to take effect, and the two ways fans leave the chosen mode: all taken back by
// the system (the controller gives up and says so) or single fans drifting (sent again a
// few times, then reported).

#include "VantorCore/Fans/FanController.hpp"

#include "VantorCore/Fans/FanControllerShared.hpp"
#include "VantorCore/Fans/HeatRule.hpp"

#include <cmath>
#include <cstdio>

namespace {

constexpr double settleLimit = 15.0;
constexpr double wakeGrace = 20.0;
constexpr int lostBeforeGivingUp = 2;
constexpr double targetTolerance = 100;
constexpr int strayBeforeResend = 2;
constexpr double resendEvery = 15.0;
constexpr int resendsBeforeReport = 3;

}  // namespace

void FanController::update(const std::vector<FanInfo>& fans, std::optional<double> cpuCelsius) {
    const bool hadNone = lastFans_.empty();
    std::vector<FanInfo> merged = roster_.merge(fans);
    std::vector<int> ids;
    for (const FanInfo& fan : merged) ids.push_back(fan.id);
    const bool same = previousIDs_ && *previousIDs_ == ids;
    previousIDs_ = ids;
    lastFans_ = merged;
    if (!follow_) shownFans_ = merged;
    cpuMax_ = cpuCelsius;
    publish();
    if (inert_ || previewed_ || !ready() || merged.empty()) return;

    if (pendingRestore_) {
        if (verified_) choose(*pendingRestore_);
        return;
    }
    if ((hadNone || firstSend_) && effectivePreset() != FanPreset::automatic) {
        firstSend_ = !same;
        if (same) apply(effectivePreset(), lastFans_);
        return;
    }
    if (preset_ == FanPreset::hot) {
        if (heldBack_) {
            if (cpuCelsius && *cpuCelsius < settings_.hotCelsius - FanSettings::hysteresis) {
                heldBack_ = false;
                publish();
            }
            return;
        }
        const bool nowHot = HeatRule::active(hot_, cpuCelsius, settings_.hotCelsius);
        if (nowHot != hot_) {
            hot_ = nowHot;
            apply(effectivePreset(), lastFans_);
            publish();
            return;
        }
    }
    const bool anyManual = std::any_of(merged.begin(), merged.end(), [](const FanInfo& fan) { return fan.manual; });
    const Date now = env_.now();
    if (applyingSince_) {
        const bool forced = effectivePreset() != FanPreset::automatic;
        const bool settled = anyManual == forced;
        if (settled || Clock::secondsBetween(*applyingSince_, now) > settleLimit) {
            applyingSince_.reset();
            publish();
        }
        return;
    }
    if (wokeAt_) {
        if (Clock::secondsBetween(*wokeAt_, now) < wakeGrace) {
            lostTicks_ = 0;
            return;
        }
        wokeAt_.reset();
    }
    if (anyManual || effectivePreset() == FanPreset::automatic) {
        lostTicks_ = 0;
        if (effectivePreset() != FanPreset::automatic && !ramp_) resendStrays(merged);
        return;
    }
    if (++lostTicks_ < lostBeforeGivingUp) return;
    handBack();
}

void FanController::handBack() {
    stopRamp();
    heartbeat_.reset();
    if (preset_ == FanPreset::hot) {
        hot_ = false;
        heldBack_ = true;
        message_ = "Mac сильно нагрелся: вентиляторами управляет система. «При нагреве» включится снова, когда он остынет.";
    } else {
        preset_ = FanPreset::automatic;
        hot_ = false;
        defaultsSet("fanPreset", std::string("auto"));
        message_ = "Помощник вернул вентиляторы системе: Mac нагрелся или Kelvane не отвечал.";
    }
    publish();
}

void FanController::resendStrays(const std::vector<FanInfo>& merged) {
    const FanPreset effective = effectivePreset();
    const Date now = env_.now();
    std::vector<std::pair<FanInfo, double>> resend;
    for (const FanInfo& fan : merged) {
        const std::optional<double> target = targetOf(effective, fan);
        if (!target) continue;
        if (fan.manual && std::fabs(fan.targetRPM.value_or(0) - *target) <= targetTolerance) {
            strayTicks_[fan.id] = 0;
            continue;
        }
        const int ticks = ++strayTicks_[fan.id];
        auto resent = strayResent_.find(fan.id);
        const Date last = resent == strayResent_.end() ? Clock::distantPast() : resent->second;
        if (ticks >= strayBeforeResend && strayTries_[fan.id] <= resendsBeforeReport - 1 &&
            Clock::secondsBetween(last, now) > resendEvery) {
            resend.emplace_back(fan, *target);
        }
    }
    for (const FanInfo& fan : merged) {
        auto tries = strayTries_.find(fan.id);
        auto ticks = strayTicks_.find(fan.id);
        if (tries != strayTries_.end() && tries->second >= resendsBeforeReport && ticks != strayTicks_.end() &&
            ticks->second >= strayBeforeResend) {
            setMessage("Вентилятор " + std::to_string(fan.id + 1) + " не держит выбранный режим: им управляет система.");
            break;
        }
    }
    if (resend.empty()) return;
    std::shared_ptr<FanHelperProtocol> proxy = helperProxy([weak = std::weak_ptr<Shared>(shared_)](const std::string& error) {
        if (auto shared = weak.lock(); shared && shared->self) shared->self->setMessage(error);
    });
    if (!proxy) return;
    for (const auto& [fan, target] : resend) {
        strayResent_[fan.id] = now;
        strayTicks_[fan.id] = 0;
        ++strayTries_[fan.id];
        if (env_.log) {
            char line[256];
            std::snprintf(line, sizeof line, "Tavrin Kelvane fans: fan %d left %s (manual %d, target %.0f, %.0f rpm): set again",
                          fan.id, std::string(Fans::rawValue(effective)).c_str(), fan.manual ? 1 : 0,
                          fan.targetRPM.value_or(-1), fan.rpm);
            env_.log(line);
        }
        proxy->setFan(fan.id, "manual", target, [weak = std::weak_ptr<Shared>(shared_), main = env_.main](bool ok, std::string message) {
            if (ok) return;
            main([weak, message = std::move(message)] {
                if (auto shared = weak.lock(); shared && shared->self) shared->self->setMessage(message);
            });
        });
    }
}
