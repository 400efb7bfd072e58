#pragma once
// One recorded VPN disconnection with its likely cause. Stored by the VPN controller in
// vpn-drops.json, a JSON array written in the reference-date form (dates as seconds
// since 2001-01-01).

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct VPNDrop {
    enum class Cause { sleep, network, quiet, unknown };

    std::string name;              // the tunnel's shown name
    Date date;                     // when the tunnel was first seen missing
    double lasted = 0;             // seconds it was up before the drop, never negative
    Cause cause = Cause::unknown;
    std::uint64_t recentBytes = 0; // bytes carried in its last 600 seconds of being seen
    std::int64_t sameLength = 0;   // earlier drops of the same tunnel that lasted about as long

    // The date as seconds since 2001 in the shortest text that reads back the same (a
    // whole number keeps ".0"), a space, the name.
    std::string id() const;

    friend bool operator==(const VPNDrop&, const VPNDrop&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("date", self.date)("lasted", self.lasted)("cause", self.cause)(
            "recentBytes", self.recentBytes)("sameLength", self.sameLength);
    }
};

std::string_view rawValue(VPNDrop::Cause cause);
std::optional<VPNDrop::Cause> vpnDropCause(std::string_view text);
void jsonEncode(Json::Writer& w, const VPNDrop::Cause& cause);
void jsonDecode(const Json::Value& v, VPNDrop::Cause& cause);
