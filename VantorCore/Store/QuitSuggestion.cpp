#include "VantorCore/Store/QuitSuggestion.hpp"

#include "Platform/Random.hpp"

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
