/*
 * Turns a plan and the present facts into a verdict, and modes into their raw names and back.
 * Nothing is stored between calls, so a timed plan ends only when verdict is asked at or after its
 * end.
 */
#include "VantorCore/Assistant/KeepAwake.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <chrono>
#include <utility>

namespace KeepAwake {

namespace {

constexpr std::pair<Mode, std::string_view> modeNames[] = {
    {Mode::off, "off"}, {Mode::minutes30, "minutes30"}, {Mode::hour, "hour"}, {Mode::queue, "queue"}, {Mode::vpn, "vpn"},
};

Verdict whileTrue(bool condition, bool onBattery) { return condition && !onBattery ? Verdict::hold : Verdict::idle; }

}  // namespace

std::string_view rawValue(Mode mode) { return RawNames::nameOf(modeNames, mode); }

std::optional<Mode> modeFrom(std::string_view raw) { return RawNames::valueOf(modeNames, raw); }

Plan Plan::start(Mode mode, Date now) {
    switch (mode) {
    case Mode::minutes30: return Plan{mode, now + std::chrono::seconds(1800)};
    case Mode::hour: return Plan{mode, now + std::chrono::seconds(3600)};
    default: return Plan{mode, std::nullopt};
    }
}

Verdict verdict(const Plan& plan, bool queueBusy, bool vpnUp, bool onBattery, Date now) {
    switch (plan.mode) {
    case Mode::off: return Verdict::over;
    case Mode::minutes30:
    case Mode::hour:
        // The end is tested before the battery, so an expired plan is over even on battery. An
        // hour's plan begun at second 0 can hold at 3599 and is over at 3600.
        if (!plan.until || *plan.until <= now) return Verdict::over;
        return whileTrue(true, onBattery);
    case Mode::queue: return whileTrue(queueBusy, onBattery);
    case Mode::vpn: return whileTrue(vpnUp, onBattery);
    }
    // Reached only by a value outside the enum.
    return Verdict::over;
}

}  // namespace KeepAwake
