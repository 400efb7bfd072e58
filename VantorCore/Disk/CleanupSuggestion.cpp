/*
 * Creates a pending suggestion with a fresh id and the current time; the fields describing an
 * answer keep their defaults.
 */
#include "VantorCore/Disk/CleanupSuggestion.hpp"

#include "Platform/Random.hpp"

CleanupSuggestion CleanupSuggestion::make(std::string reason, std::vector<std::string> itemIDs) {
    CleanupSuggestion s;
    s.id = Random::uuid();
    s.created = Clock::now();
    s.reason = std::move(reason);
    s.itemIDs = std::move(itemIDs);
    s.status = "pending";
    return s;
}
