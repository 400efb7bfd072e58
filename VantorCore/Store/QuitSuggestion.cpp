/*
 * Builds a new pending suggestion and looks names up in its answered lists. quits() and keeps()
 * compare names exactly, case included, and both return false while the lists are empty.
 */
#include "VantorCore/Store/QuitSuggestion.hpp"

#include "Platform/Random.hpp"

#include <algorithm>

QuitSuggestion QuitSuggestion::make(std::string source, std::string reason, std::vector<Item> items) {
    QuitSuggestion s;
    s.id = Random::uuid();
    s.created = Clock::now();
    s.source = std::move(source);
    s.reason = std::move(reason);
    s.items = std::move(items);
    s.status = "pending";
    return s;
}

bool QuitSuggestion::quits(const std::string& name) const { return std::find(quit.begin(), quit.end(), name) != quit.end(); }

bool QuitSuggestion::keeps(const std::string& name) const { return std::find(kept.begin(), kept.end(), name) != kept.end(); }
