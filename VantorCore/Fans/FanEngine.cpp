#include "VantorCore/Fans/FanEngine.hpp"

#include "Platform/HwmonFanReader.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// With no minimum known, the lowest share of the maximum a fan is driven at.
constexpr double floorShare = 0.3;

std::optional<HwmonFans::Fan> fanNumbered(const std::filesystem::path& sysRoot, std::int64_t id) {
    for (HwmonFans::Fan& fan : HwmonFans::read(sysRoot))
        if (fan.id == id) return std::move(fan);
    return std::nullopt;
}

// Writes `value` up to `tries` times until the file reads it back.
bool setAndConfirm(const std::filesystem::path& file, long long value, int tries, double pause,
                   const std::function<void(double)>& sleep) {
    for (int i = 0; i < tries; ++i) {
        if (HwmonFans::writeNumber(file, value) && HwmonFans::readNumber(file) == value) return true;
        sleep(pause);
    }
    return false;
}

std::string wholeText(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

}  // namespace

FanEngine::FanEngine(std::filesystem::path sysRoot, std::vector<TakenFan> taken)
    : sleep([](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }),
      sysRoot_(std::move(sysRoot)),
      taken_(std::move(taken)),
      reader_(std::make_unique<HwmonFans::Reader>(sysRoot_)) {}

double FanEngine::clamp(double value, double minRPM, double maxRPM) {
    if (minRPM > 0) return maxRPM > minRPM ? std::clamp(value, minRPM, maxRPM) : minRPM;
    if (maxRPM > 0) return std::clamp(value, floorShare * maxRPM, maxRPM);
    return value <= 0 ? 0 : value;
}

long long FanEngine::duty(double rpm, double maxRPM) {
    if (!(maxRPM > 0)) return 255;
    return std::clamp(static_cast<long long>(std::ceil(255.0 * rpm / maxRPM - 1e-9)), 0LL, 255LL);
}

std::vector<TakenFan>::iterator FanEngine::findTaken(const std::string& chip, int channel) {
    return std::find_if(taken_.begin(), taken_.end(),
                        [&](const TakenFan& t) { return t.chip == chip && t.channel == channel; });
}

void FanEngine::changed() { takenChanged(taken_); }

std::vector<FanInfo> FanEngine::fans() const {
    std::vector<FanInfo> out;
    // Which chip a fan sits on matters only for telling the taken ones.
    for (const HwmonFans::Fan& fan : reader_->read(!taken_.empty())) {
        if (!fan.rpm) continue;
        const double maxRPM = fan.maxRPM.value_or(0);
        std::optional<double> target = fan.target;
        if (!fan.hasTarget && fan.duty && maxRPM > 0) target = std::round(static_cast<double>(*fan.duty) * maxRPM / 255.0);
        const bool taken = std::any_of(taken_.begin(), taken_.end(), [&](const TakenFan& t) {
            return t.chip == fan.chip && t.channel == fan.channel;
        });
        out.emplace_back(fan.id, *fan.rpm, fan.minRPM.value_or(0), maxRPM, target, taken && fan.enable == 1);
    }
    return out;
}

bool FanEngine::supported() const {
    const std::vector<HwmonFans::Fan> all = HwmonFans::read(sysRoot_, false);
    return std::any_of(all.begin(), all.end(), [](const HwmonFans::Fan& f) { return f.hasEnable; });
}

FanEngine::Outcome FanEngine::setManual(std::int64_t id, double rpm) {
    const std::string name = std::to_string(id);
    std::optional<HwmonFans::Fan> fan = fanNumbered(sysRoot_, id);
    if (!fan) return {false, "no fan " + name};
    const double maxRPM = fan->maxRPM.value_or(0);
    if (!(maxRPM > 0)) return {false, "fan " + name + " reports no speed range"};
    const double target = clamp(rpm, fan->minRPM.value_or(0), maxRPM);

    auto held = findTaken(fan->chip, fan->channel);
    if (!fan->hasEnable) return {false, "manual mode refused for fan " + name};
    if (held == taken_.end() || fan->enable != 1) {
        const bool newlyTaken = held == taken_.end();
        if (newlyTaken) {
            taken_.push_back({fan->chip, fan->channel, fan->enable});
            changed();
        }
        if (!setAndConfirm(fan->file("pwm", "_enable"), 1, 3, 0.05, sleep)) {
            if (newlyTaken) {
                taken_.erase(findTaken(fan->chip, fan->channel));
                changed();
            }
            return {false, "manual mode refused for fan " + name};
        }
    }

    // The target: the chip's own target speed, else the duty that comes nearest to it.
    bool written = false;
    double readBack = 0;
    if (fan->hasTarget) {
        const auto rpmValue = static_cast<long long>(std::llround(target));
        for (int i = 0; i < 10 && !written; ++i) {
            written = HwmonFans::writeNumber(fan->file("fan", "_target"), rpmValue);
            if (!written) sleep(0.05);
        }
        readBack = static_cast<double>(HwmonFans::readNumber(fan->file("fan", "_target")).value_or(0));
    } else {
        const long long value = duty(target, maxRPM);
        for (int i = 0; i < 10 && !written; ++i) {
            written = HwmonFans::writeNumber(fan->file("pwm"), value);
            if (!written) sleep(0.05);
        }
        readBack = static_cast<double>(HwmonFans::readNumber(fan->file("pwm")).value_or(0)) * maxRPM / 255.0;
    }
    if (!written && std::fabs(readBack - target) >= 50) {
        setAuto(id);
        return {false, "target write failed for fan " + name};
    }
    log("fan " + name + " manual " + wholeText(target) + " rpm (asked " + wholeText(rpm) + ")");
    return {true, "fan " + name + ": " + wholeText(target) + " rpm"};
}

FanEngine::Outcome FanEngine::setAuto(std::int64_t id) {
    const std::string name = std::to_string(id);
    std::optional<HwmonFans::Fan> fan = fanNumbered(sysRoot_, id);
    auto held = fan ? findTaken(fan->chip, fan->channel) : taken_.end();
    // A fan that is not there has no mode to set.
    bool ok = fan.has_value();
    if (held != taken_.end()) {
        // 1 before would take it straight back to manual: the chip's automatic mode then.
        const long long before = held->previous && *held->previous != 1 ? *held->previous : 2;
        ok = setAndConfirm(fan->file("pwm", "_enable"), before, 10, 0.05, sleep);
        if (ok) {
            taken_.erase(held);
            changed();
        }
    }
    log("fan " + name + " auto: " + (ok ? "true" : "false"));
    if (ok) return {true, "fan " + name + ": auto"};
    return {false, "auto mode refused for fan " + name};
}

bool FanEngine::resetAll() {
    bool all = true;
    for (const HwmonFans::Fan& fan : HwmonFans::read(sysRoot_)) {
        auto held = findTaken(fan.chip, fan.channel);
        if (held == taken_.end()) continue;
        if (fan.enable == 1) {
            all = setAuto(fan.id).first && all;
        } else {
            // Someone else changed its mode since: it is no longer ours to give back.
            taken_.erase(held);
            changed();
        }
    }
    // Taken fans whose chip is gone are let go too; the chip's mode went with it.
    const std::vector<HwmonFans::Fan> present = HwmonFans::read(sysRoot_);
    const auto before = taken_.size();
    std::erase_if(taken_, [&](const TakenFan& t) {
        return std::none_of(present.begin(), present.end(),
                            [&](const HwmonFans::Fan& f) { return f.chip == t.chip && f.channel == t.channel; });
    });
    if (taken_.size() != before) changed();
    return all;
}
