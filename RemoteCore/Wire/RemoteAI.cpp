/*
 * Sorts a copy, so the stored list keeps its order, and sessions equal in state and time stay as
 * listed.
 */
#include "RemoteCore/Wire/RemoteAI.hpp"

#include <algorithm>

std::vector<LiveProgressItem> RemoteAI::orderedSessions() const {
    std::vector<LiveProgressItem> ordered = sessions;
    std::stable_sort(ordered.begin(), ordered.end(), [](const LiveProgressItem& a, const LiveProgressItem& b) {
        if (a.state == b.state) return a.since > b.since;
        return rank(a.state) < rank(b.state);
    });
    return ordered;
}
