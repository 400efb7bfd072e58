#pragma once
// What the agents' proposals for the owner (cleanups, moves, uninstalls) share: the
// members every kind has, how long one waits for an answer, and the expiry of the ones
// that waited longer.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/RequestQueue.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace VantorStore {

// A proposal as filed, whatever its kind: enough to age it and to answer it.
struct OwnerProposal {
    std::string id;
    Date created;
    std::string status;  // "pending" while it waits; empty when the record has none

    friend bool operator==(const OwnerProposal&, const OwnerProposal&) = default;
};

// Writes `id`, `created` (in the writer's form) and `status`.
void jsonEncode(Json::Writer& w, const OwnerProposal& proposal);
// Needs an object with a text `id` and a date `created`, either as the form's date or as
// seconds since 2001 (move proposals); `status` may be missing.
void jsonDecode(const Json::Value& v, OwnerProposal& proposal);

// How long a proposal waits for the owner before it is filed as "expired".
inline constexpr double proposalLifetime = 900;

// Files a proposal that does not decode as its kind's record as "expired", its stored
// object kept whole but for the status (written in `form`), and notes in the action log
// that it could not be decoded.
void expireAsFiled(const RequestQueue& queue, const OwnerProposal& proposal, Json::Form form);

// Goes through the queue's pending proposals oldest first. `pending` is the same folder
// read as the kind's records. Each proposal older than the lifetime at `now` is filed
// "expired": through `resolve` when it is among `pending`, else as filed
// (expireAsFiled). The first younger one of `pending` is returned and the rest wait; a
// younger one that does not decode as a record cannot be shown and waits for its expiry.
template <class Proposal, class Resolve>
std::optional<Proposal> expireStale(const RequestQueue& queue, Json::Form form, std::vector<Proposal> pending,
                                    Date now, Resolve resolve) {
    for (const OwnerProposal& filed : queue.listPending<OwnerProposal>()) {
        const auto typed = std::find_if(pending.begin(), pending.end(),
                                        [&](const Proposal& p) { return p.id == filed.id; });
        if (Clock::secondsBetween(filed.created, now) <= proposalLifetime) {
            if (typed != pending.end()) return *typed;
            continue;
        }
        if (typed == pending.end()) {
            expireAsFiled(queue, filed, form);
            continue;
        }
        typed->status = "expired";
        resolve(*typed);
    }
    return std::nullopt;
}

}  // namespace VantorStore
