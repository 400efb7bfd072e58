#pragma once
// A scripted run of one guest job's pacer: the test gives each step its second since the
// start and the inputs of that moment, and reads the actions back as short texts.

#include "LendingInputs.hpp"

#include "VantorCore/Lending/GuestPacer.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

inline LendInputs idleFor(double seconds, Thermal thermal = Thermal::nominal) {
    LendInputs in = ownerAway();
    in.idleSeconds = seconds;
    in.thermal = thermal;
    return in;
}

inline LendInputs hot(Thermal thermal) { return idleFor(600, thermal); }

inline LendInputs locked(Thermal thermal = Thermal::nominal) {
    LendInputs in = idleFor(5, thermal);
    in.screenLocked = true;
    in.secondsSinceLock = 5;
    return in;
}

// "pause(owner)", "giveBack(the owner is back)", "resume"; "" for no action; several
// actions joined with "; ".
inline std::string describe(const std::vector<GuestPacer::Action>& actions) {
    std::string text;
    for (const GuestPacer::Action& action : actions) {
        if (!text.empty()) text += "; ";
        if (const auto* pause = std::get_if<GuestPacer::Pause>(&action)) {
            text += "pause(" + std::string(rawValue(pause->reason)) + ")";
        } else if (const auto* back = std::get_if<GuestPacer::GiveBack>(&action)) {
            text += "giveBack(" + back->reason + ")";
        } else {
            text += "resume";
        }
    }
    return text;
}

class PacerTimeline {
public:
    GuestPacer pacer;

    explicit PacerTimeline(const GuestPacer::Limits& limits = GuestPacer::standard) : pacer(limits) {}

    Date at(double seconds) const {
        return start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    }

    std::string step(double seconds, const LendInputs& inputs, std::uint64_t pausedBytes = 0) {
        return describe(pacer.step(inputs, pausedBytes, at(seconds)));
    }

    // The current pause as (reason, second since the start); running gives ("running", 0).
    std::pair<std::string, double> mode() const {
        if (const auto* paused = std::get_if<GuestPacer::Paused>(&pacer.mode)) {
            return {std::string(rawValue(paused->reason)), Clock::secondsBetween(start_, paused->since)};
        }
        return {"running", 0};
    }

private:
    Date start_ = Clock::fromSecondsSince1970(1765853641);
};
