#pragma once
// A notice about the machine's power that the power rule decides to tell the owner's
// paired devices: a UPS outage declared, low or at a shutdown threshold, mains power
// back, or the machine's own battery low.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string_view>

struct PowerEvent {
    enum class Kind {
        // The UPS has run on its battery for at least 30 seconds.
        lost,
        // The declared outage has become low.
        low,
        // A UPS shutdown threshold has been reached.
        shutdown,
        // Mains power returned after a declared outage the owner had been told of.
        back,
        // Mains power returned after a declared outage the owner had not been told of.
        wasOut,
        // The machine's own battery, unplugged, fell to 20 % or below.
        batteryLow,
    };

    Kind kind = Kind::lost;
    // The charge when the notice was made (for back and wasOut, on return).
    int percent = 0;
    std::optional<int> minutesLeft;
    // The UPS charge at which the system shuts down; never for batteryLow.
    std::optional<int> shutdownPercent;
    bool charging = false;
    // Start of the outage (its first on-battery reading); for batteryLow when the notice
    // was made.
    Date since{};
    // End of the outage, for back and wasOut only.
    std::optional<Date> until;
    // The lowest charge seen during the outage, the current reading included.
    int lowest = 0;
    // When the notice was made.
    std::optional<Date> at;
    // For back and wasOut: the last on-battery reading, when it lies more than 120
    // seconds before the return (the machine was off or asleep from then on).
    std::optional<Date> offSince;

    // lost, low and shutdown.
    bool isOutage() const { return kind == Kind::lost || kind == Kind::low || kind == Kind::shutdown; }

    friend bool operator==(const PowerEvent&, const PowerEvent&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("percent", self.percent)("minutesLeft", self.minutesLeft)(
            "shutdownPercent", self.shutdownPercent)("charging", self.charging)("since", self.since)("until", self.until)(
            "lowest", self.lowest)("at", self.at)("offSince", self.offSince);
    }
};

std::string_view rawValue(PowerEvent::Kind kind);
void jsonEncode(Json::Writer& w, const PowerEvent::Kind& kind);
// Throws JsonError on any text but the six kinds.
void jsonDecode(const Json::Value& v, PowerEvent::Kind& kind);
