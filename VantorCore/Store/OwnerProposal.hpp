#pragma once
// A proposal an agent filed for the owner to answer (a cleanup, a move, an uninstall),
// read as filed: the members every kind shares, with the whole record kept beside them.
// Answering one rewrites its status and nothing else, so the members of a kind this
// program does not read come out as they went in.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/RequestQueue.hpp"

#include <optional>
#include <string>

namespace VantorStore {

struct OwnerProposal {
    std::string id;
    Date created;
    std::string status;                // "pending" while it waits; empty when the record has none
    std::optional<Json::Value> record;  // the whole record as read; absent in one made here
};

// Writes the record as read with `status` in place of its own.
void jsonEncode(Json::Writer& w, const OwnerProposal& proposal);
// Needs an object with a text `id` and a date `created`; `status` may be missing.
void jsonDecode(const Json::Value& v, OwnerProposal& proposal);

// How long a proposal waits for the owner before it is filed as "expired".
inline constexpr double proposalLifetime = 900;

// Goes through the queue's pending proposals oldest first: each older than the lifetime
// at `now` is answered "expired"; the first younger one is returned, the rest are left
// for later. Nothing when none is waiting.
std::optional<OwnerProposal> expireStaleProposals(const RequestQueue& queue, Date now);

}  // namespace VantorStore
