#pragma once
// The collector's self-test: the connections a child of known pid is meant to make, the
// connections the collector saw, and the comparison of the two with its failure texts.

#include "VantorCore/NetTrail/NetAddress.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace NetTrailSelfTest {

// One connection the collector saw.
struct Seen {
    std::int32_t pid = 0;
    NetAddress address;
    std::uint16_t port = 0;
    std::uint64_t tx = 0;     // bytes sent, as the flow statistics report them
    std::int32_t proto = 0;   // 6 TCP, 17 UDP
};

// One connection the child is meant to make.
struct Expected {
    std::string label;
    NetAddress address;
    std::uint16_t port = 0;
    std::int32_t proto = 0;
    std::uint64_t tx = 0;     // bytes the child sends; 0: not compared
};

// One text per expected connection that failed, in the order of `expected`: its label
// and ": not seen", ": seen under another pid", ": address differs" or ": bytes differ".
std::vector<std::string> failures(const std::vector<Expected>& expected, const std::vector<Seen>& seen, std::int32_t child);

}  // namespace NetTrailSelfTest
