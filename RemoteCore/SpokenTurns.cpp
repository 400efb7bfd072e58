#include "RemoteCore/SpokenTurns.hpp"

#include <algorithm>

namespace Remote {

void SpokenTurns::push(Spoken spoken) {
    auto [source, fresh] = bySource_.try_emplace(spoken.from);
    if (fresh) turns_.push_back(spoken.from);
    source->second.push_back(std::move(spoken));
    ++size_;
}

std::optional<SpokenTurns::Spoken> SpokenTurns::next() {
    if (turns_.empty()) return std::nullopt;
    const std::string from = std::move(turns_.front());
    turns_.pop_front();
    const auto source = bySource_.find(from);
    Spoken taken = std::move(source->second.front());
    source->second.pop_front();
    --size_;
    if (source->second.empty()) bySource_.erase(source);
    else turns_.push_back(from);  // its next one waits for every other source's turn
    return taken;
}

std::optional<SpokenTurns::Spoken> SpokenTurns::takeOldest(const std::string& from) {
    const auto source = bySource_.find(from);
    if (source == bySource_.end()) return std::nullopt;
    Spoken taken = std::move(source->second.front());
    source->second.pop_front();
    --size_;
    forgetIfEmpty(source);
    return taken;
}

std::vector<SpokenTurns::Spoken> SpokenTurns::takeAcceptedBefore(Clock::time_point before) {
    std::vector<Spoken> taken;
    for (auto source = bySource_.begin(); source != bySource_.end();) {
        std::deque<Spoken>& waiting = source->second;
        const std::size_t had = taken.size();
        for (const Spoken& s : waiting)
            if (s.accepted < before) taken.push_back(s);
        if (taken.size() > had) {
            std::erase_if(waiting, [&](const Spoken& s) { return s.accepted < before; });
            size_ -= taken.size() - had;
        }
        const auto at = source++;
        forgetIfEmpty(at);
    }
    return taken;
}

void SpokenTurns::forgetIfEmpty(std::map<std::string, std::deque<Spoken>>::iterator source) {
    if (!source->second.empty()) return;
    turns_.erase(std::find(turns_.begin(), turns_.end(), source->first));
    bySource_.erase(source);
}

}  // namespace Remote
