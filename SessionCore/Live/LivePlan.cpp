#include "SessionCore/Live/LiveSessions.hpp"

std::optional<std::pair<std::int64_t, std::string>> LiveSessions::Plan::current() const {
    const auto at = [&](std::size_t index) {
        return std::make_pair(static_cast<std::int64_t>(index + 1), items[index].text);
    };
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].status == "in_progress") return at(i);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].status != "completed") return at(i);
    return std::nullopt;
}
