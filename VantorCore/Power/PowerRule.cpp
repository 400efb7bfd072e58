#include "VantorCore/Power/PowerRule.hpp"

#include <algorithm>

namespace powerRule {
namespace {

// Seconds from `earlier` to `later` on the wall clock.
double since(Date earlier, Date later) { return Clock::secondsBetween(earlier, later); }

// The outage is low at 30 % or less, or with 10 minutes or less left.
bool lowNow(const PowerReading& r) {
    return r.percent <= PowerRule::lowPercent || (r.minutesLeft && *r.minutesLeft <= PowerRule::lowMinutes);
}

// One of the shutdown thresholds the reading carries is reached after `onBattery`
// seconds on battery.
bool thresholdReached(const PowerReading& r, double onBattery) {
    if (!r.shutdown) return false;
    const UPSShutdown& at = *r.shutdown;
    if (at.percent && r.percent <= *at.percent) return true;
    if (at.minutesLeft && r.minutesLeft && *r.minutesLeft <= *at.minutesLeft) return true;
    return at.afterMinutes && onBattery >= *at.afterMinutes * 60.0;
}

// A notice with the reading's figures.
PowerEvent notice(PowerEvent::Kind kind, const PowerReading& r, Date since, int lowest, Date now) {
    PowerEvent e;
    e.kind = kind;
    e.percent = r.percent;
    e.minutesLeft = r.minutesLeft;
    e.charging = r.charging;
    if (r.shutdown) e.shutdownPercent = r.shutdown->percent;
    e.since = since;
    e.lowest = lowest;
    e.at = now;
    return e;
}

}  // namespace
}  // namespace powerRule

double PowerRule::clock() { return Clock::bootSeconds(); }

std::optional<PowerEvent> PowerRule::update(const std::optional<PowerReading>& reading, Date now, std::optional<double> clock) {
    double c = clock ? *clock : Clock::secondsSinceReference(now);
    presence(reading, c);

    if (reading) {
        if (reading->kind == PowerReading::Kind::ups) lastRead = c;
        std::optional<PowerEvent> made =
            reading->kind == PowerReading::Kind::ups ? upsStep(*reading, now, c) : batteryStep(*reading, now);
        if (made) {
            waiting = std::move(made);
            waitingSince = now;
            lastTry.reset();
            tryClock.reset();
            tries.reset();
            reached.reset();
        }
        // A waiting lost notice follows the outage it tells of until it goes out.
        if (waiting && waiting->kind == PowerEvent::Kind::lost && reading->kind == PowerReading::Kind::ups &&
            reading->onBattery && onSince && waiting->since == *onSince) {
            waiting->percent = reading->percent;
            waiting->minutesLeft = reading->minutesLeft;
            waiting->lowest = std::min(reading->percent, lowest);
        }
    }
    return handOut(now, c);
}

// The UPS is present when a UPS reading arrives, or the machine's own battery while no
// on-battery period is open; a battery reading during a period means the UPS went away.
void PowerRule::presence(const std::optional<PowerReading>& reading, double c) {
    bool present = reading && (reading->kind == PowerReading::Kind::ups || !onSince);
    if (present) {
        // Back after a gap too long to be one blink: the undeclared period starts over.
        if (!lost && onSince && absentSince && (!lastRead || c - *lastRead > blinkGap)) {
            onSince.reset();
            onClock.reset();
            lowest = 100;
        }
        absentSince.reset();
        return;
    }
    if (!absentSince) absentSince = c;
    if (lost && c - *absentSince >= absentAfter) {
        // Gone too long: the outage is forgotten without a word.
        onSince.reset();
        onClock.reset();
        lastOnBattery.reset();
        lowest = 100;
        lost = low = down = told = false;
        if (waiting && waiting->isOutage()) waiting.reset();
    }
}

void PowerRule::closePeriod() {
    onSince.reset();
    onClock.reset();
    lastOnBattery.reset();
    lowest = 100;
    lost = low = down = told = false;
}

std::optional<PowerEvent> PowerRule::upsStep(const PowerReading& r, Date now, double c) {
    using namespace powerRule;
    if (!r.onBattery) {
        std::optional<PowerEvent> back;
        if (lost && onSince) {
            back = notice(told ? PowerEvent::Kind::back : PowerEvent::Kind::wasOut, r, *onSince,
                          std::min(r.percent, lowest), now);
            back->until = now;
            if (lastOnBattery && since(*lastOnBattery, now) > offAfter) back->offSince = lastOnBattery;
        }
        closePeriod();
        return back;
    }

    if (!onSince) {
        onClock = c;
        onSince = now;
    }
    double onBattery = onClock ? c - *onClock : since(*onSince, now);
    lastOnBattery = now;
    lowest = std::min(lowest, r.percent);
    bool lowLevel = lowNow(r);

    if (thresholdReached(r, onBattery) && !down && (lost || onBattery >= lostAfter)) {
        lost = low = down = true;
        return notice(PowerEvent::Kind::shutdown, r, *onSince, lowest, now);
    }
    if (lost) {
        if (!lowLevel || low) return std::nullopt;
        low = true;
        return notice(PowerEvent::Kind::low, r, *onSince, lowest, now);
    }
    if (onBattery < lostAfter) return std::nullopt;
    lost = true;
    low = lowLevel;
    return notice(PowerEvent::Kind::lost, r, *onSince, lowest, now);
}

std::optional<PowerEvent> PowerRule::batteryStep(const PowerReading& r, Date now) {
    if (r.onBattery && r.percent < batteryRearmPercent) {
        if (r.percent > batteryLowPercent || batteryTold) return std::nullopt;
        batteryTold = true;
        PowerEvent e = powerRule::notice(PowerEvent::Kind::batteryLow, r, now, r.percent, now);
        e.shutdownPercent.reset();
        return e;
    }
    batteryTold = false;
    if (waiting && waiting->kind == PowerEvent::Kind::batteryLow) waiting.reset();
    return std::nullopt;
}

std::optional<PowerEvent> PowerRule::handOut(Date now, double c) {
    if (!waiting) return std::nullopt;
    if (waitingSince && powerRule::since(*waitingSince, now) > giveUpAfter) {
        waiting.reset();
        return std::nullopt;
    }
    // A return notice waits for the outcome of the outage notice in flight.
    if (flying && (waiting->kind == PowerEvent::Kind::back || waiting->kind == PowerEvent::Kind::wasOut)) {
        return std::nullopt;
    }
    if (lastTry) {
        double elapsed = tryClock ? c - *tryClock : powerRule::since(*lastTry, now);
        int t = tries.value_or(1);
        std::size_t i = static_cast<std::size_t>(std::min(std::max(t, 1), static_cast<int>(retryDelays.size())) - 1);
        if (retryDelays[i] > elapsed) return std::nullopt;
    }
    lastTry = now;
    tryClock = c;
    tries = tries.value_or(0) + 1;
    if (waiting->isOutage()) flying = waiting->since;
    return waiting;
}

void PowerRule::result(const PowerEvent& event, const std::set<std::string>& reachedNow, bool missed) {
    if (event.isOutage()) {
        flying.reset();
        if (!missed || !reachedNow.empty()) {
            if (onSince && event.since == *onSince) {
                told = true;
            } else if (waiting && waiting->kind == PowerEvent::Kind::wasOut && waiting->since == event.since) {
                // The outage ended before its notice was known to have arrived: the
                // return is told as such, at once.
                waiting->kind = PowerEvent::Kind::back;
                lastTry.reset();
                tryClock.reset();
                tries.reset();
            }
        }
    }
    if (waiting && waiting->kind == event.kind && waiting->since == event.since) {
        if (missed) {
            std::set<std::string> all = reached.value_or(std::set<std::string>{});
            all.insert(reachedNow.begin(), reachedNow.end());
            reached = std::move(all);
        } else {
            waiting.reset();
        }
    }
}
