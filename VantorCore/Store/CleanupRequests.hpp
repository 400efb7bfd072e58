#pragma once
// The agents' cleanup proposals in the data directory ("cleanups"): filed pending, then
// answered or expired by the application. A proposal's file is named by its id, which
// is a UUID; files are opened without following a link, so nothing in the request
// folders can make a reader or the application read or write elsewhere.

#include "VantorCore/Disk/CleanupSuggestion.hpp"
#include "VantorCore/Store/RequestQueue.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace VantorStore {

// 8-4-4-4-12 hexadecimal digits with hyphens.
bool isUUID(std::string_view id);

// Files a proposal in the pending folder; one whose id is not a UUID is not filed.
void addCleanup(const CleanupSuggestion& suggestion);
void addCleanup(const RequestQueue& queue, const CleanupSuggestion& suggestion);

// The pending proposals that decode and are filed under their own id, oldest first. One
// created after `now` counts as created at `now`.
std::vector<CleanupSuggestion> pendingCleanups(Date now);
std::vector<CleanupSuggestion> pendingCleanups(const RequestQueue& queue, Date now);

// Files the answered proposal in the done folder and removes its pending file.
void resolveCleanup(const CleanupSuggestion& suggestion);
void resolveCleanup(const RequestQueue& queue, const CleanupSuggestion& suggestion);

// The proposal of that id: the answered copy first, else the pending one.
std::optional<CleanupSuggestion> cleanup(std::string_view id);
std::optional<CleanupSuggestion> cleanup(const RequestQueue& queue, std::string_view id);

// Goes through the pending proposals oldest first: each older than the proposal
// lifetime at `now` is filed "expired"; the first younger one is returned and the rest
// wait. A proposal dated after `now` is filed again with `now` as its date, so it
// expires in its time like any other.
std::optional<CleanupSuggestion> expireStaleCleanups(Date now);
std::optional<CleanupSuggestion> expireStaleCleanups(const RequestQueue& queue, Date now);

}  // namespace VantorStore
