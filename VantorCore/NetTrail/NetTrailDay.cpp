/*
 * Adds up a session's entries on request and returns ranked copies of entries and sessions,
 * leaving the keyed maps as they are.
 */
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <algorithm>

std::int64_t NetTrailSessionDay::connections() const {
    std::int64_t sum = 0;
    for (const auto& [key, e] : entries) sum += e.connections;
    return sum;
}

std::uint64_t NetTrailSessionDay::bytes() const {
    std::uint64_t sum = 0;
    for (const auto& [key, e] : entries) sum += e.rx + e.tx;
    return sum;
}

std::vector<NetTrailEntry> NetTrailSessionDay::sorted() const {
    std::vector<NetTrailEntry> out;
    out.reserve(entries.size());
    for (const auto& [key, e] : entries) out.push_back(e);
    std::sort(out.begin(), out.end(), [](const NetTrailEntry& a, const NetTrailEntry& b) {
        // Ranks by the sum of both directions, so rx 10 with tx 5 ties with rx 0 with tx 15 and
        // the connection count decides.
        if (a.rx + a.tx != b.rx + b.tx) return a.rx + a.tx > b.rx + b.tx;
        if (a.connections != b.connections) return a.connections > b.connections;
        return a.label() > b.label();
    });
    return out;
}

std::vector<NetTrailSessionDay> NetTrailDay::sortedSessions() const {
    std::vector<NetTrailSessionDay> out;
    out.reserve(sessions.size());
    for (const auto& [key, s] : sessions) out.push_back(s);
    // Stable, so sessions equal in bytes and connections stay in the map's key order.
    std::stable_sort(out.begin(), out.end(), [](const NetTrailSessionDay& a, const NetTrailSessionDay& b) {
        if (a.bytes() != b.bytes()) return a.bytes() > b.bytes();
        return a.connections() > b.connections();
    });
    return out;
}
