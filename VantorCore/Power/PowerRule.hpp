#pragma once
// Decides when the owner's paired devices are told about the machine's power, and with
// what. It watches the main power source (a UPS, else the machine's own battery) on
// every tick of its owner: a UPS running on its battery for 30 seconds declares an
// outage, which can then turn low and reach a shutdown threshold; mains power returning
// after a declared outage says so; the machine's own battery running low while no UPS
// is the main source tells once per discharge. Each decision becomes a notice that
// stays waiting until it has reached the devices, handed out again on a fixed schedule
// and given up after a day.
//
// The rule is a plain value without locks: its owner calls it on one queue of its own,
// stores it whenever it changed, sends each notice it hands out to the devices not yet
// in `reached`, and reports the outcome with `result` (or `delivered` when nobody is to
// be sent anything).
//
// An outage runs idle (`onSince` absent) → open (on battery, `lost` false: closed
// silently on mains, dropped after a reading gap of more than 15 seconds across an
// absence) → declared (`lost`, then maybe `low` and `down`: a return notice on mains,
// forgotten silently after 600 seconds without the UPS).
//
// Times on battery and since the last hand-out are measured on a clock that keeps
// counting during sleep (`clock()`); after the rule was read back from its document
// they are measured in wall-clock time until a new period or hand-out sets the clock
// fields again.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Power/PowerEvent.hpp"
#include "VantorCore/Readings/PowerReading.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>

struct PowerRule {
    // Stored in the rule's document.
    std::optional<Date> onSince;
    int lowest = 100;
    bool lost = false;
    bool low = false;
    bool down = false;
    bool batteryTold = false;
    bool told = false;
    std::optional<PowerEvent> waiting;
    std::optional<Date> waitingSince;
    std::optional<Date> lastOnBattery;
    std::optional<Date> lastTry;
    std::optional<int> tries;
    std::optional<std::set<std::string>> reached;
    // Not stored: clock readings, and the outage notice handed out and not yet reported.
    std::optional<double> absentSince;
    std::optional<Date> flying;
    std::optional<double> lastRead;
    std::optional<double> onClock;
    std::optional<double> tryClock;

    // Seconds unless marked.
    static constexpr double lostAfter = 30;
    static constexpr int lowPercent = 30;
    static constexpr int lowMinutes = 10;
    static constexpr int batteryLowPercent = 20;
    static constexpr int batteryRearmPercent = 25;
    static constexpr double retryAfter = 60;
    static constexpr double giveUpAfter = 86400;
    static constexpr double absentAfter = 600;
    static constexpr double offAfter = 120;
    static constexpr double blinkGap = 15;
    // The delay before hand-out n + 1 after hand-out n (1-based, the last repeating).
    static constexpr std::array<double, 8> retryDelays{60, 60, 60, 120, 300, 300, 600, 900};

    // Seconds on a clock that keeps counting while the machine sleeps.
    static double clock();

    // One tick: `reading` is the main source now (nothing when there is none), `now` the
    // wall-clock date, `clock` a reading of clock() (absent: `now` in seconds since
    // 2001-01-01 stands in). The notice to send now, or nothing.
    std::optional<PowerEvent> update(const std::optional<PowerReading>& reading, Date now,
                                     std::optional<double> clock = std::nullopt);

    // The outcome of sending `event`: the devices it reached in this attempt, and whether
    // at least one device it was meant for missed it.
    void result(const PowerEvent& event, const std::set<std::string>& reachedNow, bool missed);
    // Reached everyone (or nobody was to be sent anything).
    void delivered(const PowerEvent& event) { result(event, {}, false); }
    // Reached nobody.
    void failed(const PowerEvent& event) { result(event, {}, true); }

    friend bool operator==(const PowerRule&, const PowerRule&) = default;
    // The stored fields; the clock readings and `flying` are absent after reading.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("onSince", self.onSince)("lowest", self.lowest)("lost", self.lost)("low", self.low)("down", self.down)(
            "batteryTold", self.batteryTold)("told", self.told)("waiting", self.waiting)("waitingSince", self.waitingSince)(
            "lastTry", self.lastTry)("tries", self.tries)("reached", self.reached)("lastOnBattery", self.lastOnBattery);
    }

private:
    void presence(const std::optional<PowerReading>& reading, double c);
    std::optional<PowerEvent> upsStep(const PowerReading& reading, Date now, double c);
    std::optional<PowerEvent> batteryStep(const PowerReading& reading, Date now);
    std::optional<PowerEvent> handOut(Date now, double c);
    void closePeriod();
};
