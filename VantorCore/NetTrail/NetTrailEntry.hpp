#pragma once
// One destination of one AI session on one day: how often and with how many bytes it was
// reached, and the first few remote addresses seen.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct NetTrailEntry {
    std::optional<std::string> name;   // host name the connections were resolved from
    std::optional<std::string> owner;  // network owner of the addresses
    std::optional<std::uint32_t> asn;
    std::int64_t connections = 0;
    std::uint64_t rx = 0;  // bytes of the closed flows
    std::uint64_t tx = 0;
    Date first;
    Date last;
    std::int64_t addressCount = 0;
    std::vector<std::string> addresses;  // up to five, in the order first seen
    std::optional<bool> newOwner;        // true when this entry made its owner known

    static NetTrailEntry opened(std::optional<std::string> name, std::optional<std::string> owner,
                                std::optional<std::uint32_t> asn, Date at) {
        NetTrailEntry e;
        e.name = std::move(name);
        e.owner = std::move(owner);
        e.asn = asn;
        e.first = at;
        e.last = at;
        return e;
    }

    // The name, else the owner, else "?".
    std::string label() const { return name ? *name : owner ? *owner : "?"; }

    friend bool operator==(const NetTrailEntry&, const NetTrailEntry&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("owner", self.owner)("asn", self.asn)("connections", self.connections)("rx", self.rx)(
            "tx", self.tx)("first", self.first)("last", self.last)("addressCount", self.addressCount)(
            "addresses", self.addresses)("newOwner", self.newOwner);
    }
};
