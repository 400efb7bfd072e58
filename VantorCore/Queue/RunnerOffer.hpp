#pragma once
// A paired machine's current answer on whether it takes jobs from this queue.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RunnerOffer {
    // An offer older than this many seconds no longer counts as free.
    static constexpr double staleAfter = 45.0;
    // The reason given when there is no link to the paired machine.
    static constexpr std::string_view noLink = "no link";

    std::string id;    // the paired machine's identifier
    std::string name;
    bool free = false;  // it takes a job now
    std::vector<std::string> capabilities;  // compared with a ticket's needs
    Date seen{};                            // when the offer was last refreshed
    std::optional<std::string> reason;      // why it is not free
    std::optional<std::int64_t> guestCeilingMB;  // memory ceiling it applies to guest jobs

    bool operator==(const RunnerOffer&) const = default;

    // Free, and refreshed no more than `staleAfter` seconds before `now` (an offer seen
    // after `now` counts as fresh).
    bool isFree(Date now) const;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("free", self.free)("capabilities", self.capabilities)("seen", self.seen)(
            "reason", self.reason)("guestCeilingMB", self.guestCeilingMB);
    }
};
