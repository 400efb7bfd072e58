#pragma once
// One mains failure seen on a UPS, as the power history keeps it in "outages.json".

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct PowerOutage {
    Date start{};                // first sample on UPS battery
    std::optional<Date> end;     // first sample back on mains; absent while open
    std::string ups;             // the UPS's name
    std::int64_t startPercent = 0;
    std::int64_t lowest = 0;
    std::optional<std::int64_t> endPercent;
    Date lastSeen{};             // last sample seen on battery
    std::optional<Date> offFrom; // mains came back long after lastSeen: off (or not recording) from here

    // end − start in seconds; nothing while open.
    std::optional<double> duration() const;

    friend bool operator==(const PowerOutage&, const PowerOutage&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("start", self.start)("end", self.end)("ups", self.ups)("startPercent", self.startPercent)(
            "lowest", self.lowest)("endPercent", self.endPercent)("lastSeen", self.lastSeen)("offFrom", self.offFrom);
    }
};
