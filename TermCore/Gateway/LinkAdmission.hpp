#pragma once
// Who may wait for admission at the gateway. A peer that has not finished its handshake
// costs a descriptor and a channel while it says nothing, so such peers are capped: per
// route (the TCP listener, the relay), per address and, admitted or not, in all.

#include <cstddef>

namespace Term::LinkAdmission {

// Peers still in their handshake on one route.
inline constexpr std::size_t pendingPerRoute = 16;
// Peers still in their handshake from one address (TCP only; the relay hides addresses).
inline constexpr std::size_t pendingPerAddress = 4;
// Links of every kind.
inline constexpr std::size_t linksInAll = 64;

// What is open when a new peer arrives.
struct Counts {
    std::size_t links = 0;               // every open link
    std::size_t pendingOnRoute = 0;      // unadmitted links on the new peer's route
    std::size_t pendingFromAddress = 0;  // unadmitted links from its address; 0 for the relay
};

// True when the new peer may start its handshake; otherwise it is closed at once.
constexpr bool admits(const Counts& open) {
    return open.links < linksInAll && open.pendingOnRoute < pendingPerRoute &&
           open.pendingFromAddress < pendingPerAddress;
}

}  // namespace Term::LinkAdmission
