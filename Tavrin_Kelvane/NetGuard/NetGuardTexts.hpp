#pragma once
// The internet guard's Russian words for the menu line, the settings pane and its notices:
// a link's health, the one-line summary of the guard's state, and the notice of a switch.

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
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

// The label of the pane's check settings: "Проверки: каждые 5 с, уход после 3 неудач". An
// interval that is not finite, or is too large for a whole number, reads as 5.
std::string checksTitle(const NetGuardConfig& config);

// The note under the check settings, naming the sign-in page's host; with none, the page
// is left out.
std::string checksNote(const std::string& portalHost);

}  // namespace NetGuardTexts
