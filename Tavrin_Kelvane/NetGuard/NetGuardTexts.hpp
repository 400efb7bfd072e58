#pragma once
// The internet guard's Russian words for the menu line, the settings pane and its notices:
// a link's health, the one-line summary of the guard's state, and the notice of a switch.

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <string>

namespace NetGuardTexts {

std::string healthWord(NetGuardHealth health);

struct Summary {
    std::string text;
    std::string symbol;  // the drawing's name: "pause.circle", "pin", "wifi.slash", ...
    bool calm = false;   // nothing the owner needs to look at
    friend bool operator==(const Summary&, const Summary&) = default;
};
Summary summary(const NetGuardStatus& status, Date now);

// The notice of one history event; a missing name is empty.
std::string switchNotice(const NetGuardEvent& event, const std::string& fromName, const std::string& toName,
                         std::optional<std::uint64_t> bytes);

}  // namespace NetGuardTexts
