#pragma once
// What the agents' proposals for the owner (cleanups, moves, uninstalls) share: how long
// one waits for an answer, and the expiry of the ones that waited longer.

#include "Platform/Clock.hpp"

#include <optional>
#include <vector>

namespace VantorStore {

// How long a proposal waits for the owner before it is filed as "expired".
inline constexpr double proposalLifetime = 900;

// Goes through `pending` (oldest first): each proposal older than the lifetime at `now`
// gets the status "expired" and is handed to `resolve`; the first younger one is
// returned, the rest are left for later. Nothing when none is waiting.
template <class Proposal, class Resolve>
std::optional<Proposal> expireStale(std::vector<Proposal> pending, Date now, Resolve resolve) {
    for (Proposal& proposal : pending) {
        if (Clock::secondsBetween(proposal.created, now) <= proposalLifetime) return proposal;
        proposal.status = "expired";
        resolve(proposal);
    }
    return std::nullopt;
}

}  // namespace VantorStore
