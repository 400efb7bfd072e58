#pragma once
// Who may wait for admission at the gateway, and when a link counts as one. A handshake's
// first message carries nothing fresh: anyone who saw a paired device's handshake can send
// it again and be answered, without holding any key. So a link takes its place among the
// links only once a transport message from the device has decrypted, which proves that the
// device holds the handshake's ephemeral key; until then it is a pending handshake, whether
// or not the gateway has answered it. Pending handshakes cost a descriptor and a channel
// while they prove nothing, so they are capped per route (the TCP listener, the relay) and
// per address, and closed at their deadline.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Term::LinkAdmission {

// Pending handshakes on one route.
inline constexpr std::size_t pendingPerRoute = 16;
// Pending handshakes from one address (TCP only; the relay hides addresses).
inline constexpr std::size_t pendingPerAddress = 4;
// Links that have proved themselves.
inline constexpr std::size_t linksInAll = 64;

// What is open when a new peer arrives.
struct Counts {
    std::size_t links = 0;               // links that have proved themselves
    std::size_t pendingOnRoute = 0;      // pending handshakes on the new peer's route
    std::size_t pendingFromAddress = 0;  // pending handshakes from its address; 0 for the relay
};

// True when the new peer may start its handshake as things are.
constexpr bool admits(const Counts& open) {
    return open.links < linksInAll && open.pendingOnRoute < pendingPerRoute &&
           open.pendingFromAddress < pendingPerAddress;
}

// True when a pending handshake that has just proved itself takes a place among the links.
constexpr bool takesPlace(std::size_t links) { return links < linksInAll; }

// A new peer finds its route full although neither the links nor its own address are: the
// pending handshake it takes the place of, as an index into `pending` (the addresses of the
// route's pending handshakes, oldest first). On TCP that is the oldest handshake of the
// address holding the most, when that address holds more than the newcomer's does; so a
// flood from a few addresses cannot keep a device from another out. On the relay, where
// every peer stands alone, it is the oldest. Nothing: the newcomer is closed at once.
std::optional<std::size_t> displaced(const std::vector<std::string>& pending, const std::string& address,
                                     bool relayed);

}  // namespace Term::LinkAdmission
