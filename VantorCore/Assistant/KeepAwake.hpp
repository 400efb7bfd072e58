#pragma once
// Whether to hold the machine back from sleeping, moment by moment. A plan keeps a mode
// (half an hour, an hour, while the job queue has work, while a VPN is up) and, for the
// timed modes, its end; the verdict says hold now, not now (the plan stays), or over.
// Pure functions: the caller gives the time and the facts. Nothing in this build asks yet.

#include "Platform/Clock.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace KeepAwake {

enum class Mode { off, minutes30, hour, queue, vpn };

inline constexpr std::array<Mode, 5> allModes{Mode::off, Mode::minutes30, Mode::hour, Mode::queue, Mode::vpn};

std::string_view rawValue(Mode mode);
// The mode of exactly that raw text; none for any other.
std::optional<Mode> modeFrom(std::string_view raw);

struct Plan {
    Mode mode = Mode::off;
    std::optional<Date> until;  // the end of a timed plan

    // minutes30 ends 1800 s after `now`, hour 3600 s; the other modes have no end.
    static Plan start(Mode mode, Date now);
    bool operator==(const Plan&) const = default;
};

enum class Verdict { hold, idle, over };

// On battery nothing holds; the queue and VPN modes never end by themselves.
Verdict verdict(const Plan& plan, bool queueBusy, bool vpnUp, bool onBattery, Date now);

}  // namespace KeepAwake
