#pragma once
// Who announces an address on the internet: the network's name, its autonomous-system
// number and its country code (two letters at most, possibly empty).

#include <cstdint>
#include <string>

struct NetOwner {
    std::string name;
    std::uint32_t asn = 0;
    std::string country;

    friend bool operator==(const NetOwner&, const NetOwner&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("asn", self.asn)("country", self.country);
    }
};
