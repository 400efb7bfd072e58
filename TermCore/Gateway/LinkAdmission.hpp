#pragma once
// Who may wait for admission at the gateway, and when a link counts as one. A handshake's
// first message carries nothing fresh: anyone who saw a paired device's handshake can send
// it again, without holding any key. So a link takes its place among the links only once a
// transport message from the device has decrypted, which proves that the device holds the
// handshake's ephemeral key; until then it is waiting.
//
// Waiting peers are of two kinds, kept apart so that one kind never costs the other its
// place. A silent peer has connected and sent no first message yet: anyone can make one, so
// silent peers wait in a large pool of their own per route (the TCP listener, the relay),
// briefly, the oldest going when the pool is full; over TCP one whose first message has not
// come whole waits at the listener itself, which keeps that pool's room and deadline. A
// pending handshake has sent a paired key's first message with an ephemeral key not seen
// before: only a key holder makes one, so they are few, capped per route and per address and
// closed at their deadline. A first message whose ephemeral key was seen lately is a replay:
// it is closed at once.

#include <chrono>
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
// Links of one device key; a newer one closes that key's oldest.
inline constexpr std::size_t linksPerKey = 8;
// Silent peers on one route at most: a flood cannot cycle that many within an honest round
// trip. Fewer where the process may hold few descriptors (silentRoom).
inline constexpr std::size_t silentPerRoute = 512;
// How long a peer may stay silent.
inline constexpr std::chrono::milliseconds silentDeadline{3'000};

// Silent peers one route may hold in a process that may open `descriptorLimit` descriptors:
// a quarter of them, at least 16, at most `silentPerRoute`.
std::size_t silentRoom(std::size_t descriptorLimit);

// What becomes of a peer that has just connected, given the links and the silent peers of
// its route.
enum class Arrival {
    waits,                 // it joins the silent peers
    waitsForOldestSilent,  // it joins them in place of the oldest, which is closed
    refused,               // the links are full: closed at once
};
Arrival arrival(std::size_t links, std::size_t silentOnRoute, std::size_t room);

// What is open when a peer's first message has passed the key check.
struct Counts {
    std::size_t links = 0;               // links that have proved themselves
    std::size_t pendingOnRoute = 0;      // pending handshakes on the peer's route
    std::size_t pendingFromAddress = 0;  // pending handshakes from its address; 0 for the relay
};

// True when the peer's handshake may go on as things are.
constexpr bool admits(const Counts& open) {
    return open.links < linksInAll && open.pendingOnRoute < pendingPerRoute &&
           open.pendingFromAddress < pendingPerAddress;
}

// True when a pending handshake that has just proved itself takes a place among the links.
constexpr bool takesPlace(std::size_t links) { return links < linksInAll; }

// True when a device key that holds `linksOfKey` links gives up its oldest for a new one.
constexpr bool keyFull(std::size_t linksOfKey) { return linksOfKey >= linksPerKey; }

// A handshake finds its route's pending handshakes full although neither the links nor its
// own address are: the pending handshake it takes the place of, as an index into `pending`
// (the addresses of the route's pending handshakes, oldest first; empty texts on the relay).
// That is the oldest handshake of the address holding the most, when that address holds more
// than the newcomer's does; so a flood from a few addresses cannot keep a device from another
// out. Nothing: the newcomer is closed at once. Silent peers never take a pending one's place.
std::optional<std::size_t> displaced(const std::vector<std::string>& pending, const std::string& address);

}  // namespace Term::LinkAdmission
