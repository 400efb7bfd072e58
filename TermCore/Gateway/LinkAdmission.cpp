/*
 * Decides from counts and addresses alone; closing and marking links is left to the caller.
 */
#include "TermCore/Gateway/LinkAdmission.hpp"

#include <algorithm>
#include <map>

namespace Term::LinkAdmission {

std::size_t silentRoom(std::size_t descriptorLimit) {
    // 1024 descriptors give 256, 40 give 16 and 4096 give 512.
    return std::clamp<std::size_t>(descriptorLimit / 4, 16, silentPerRoute);
}

Arrival arrival(std::size_t links, std::size_t silentOnRoute, std::size_t room) {
    if (links >= linksInAll) return Arrival::refused;
    return silentOnRoute < room ? Arrival::waits : Arrival::waitsForOldestSilent;
}

std::optional<std::size_t> displaced(const std::vector<std::string>& pending, const std::string& address) {
    if (pending.empty()) return std::nullopt;
    std::map<std::string, std::size_t> held;
    for (const std::string& from : pending) ++held[from];
    // The address holding the most; among equals the one whose oldest handshake is oldest.
    std::optional<std::size_t> oldest;
    std::size_t most = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const std::size_t count = held[pending[i]];
        // Strictly more, so among equals the earliest index stays: from A, B, B the answer is 1,
        // B's older one.
        if (count > most) {
            most = count;
            oldest = i;
        }
    }
    const auto own = held.find(address);
    // A newcomer from B, already holding those two, gets nothing. On the relay all share the empty
    // address, so nobody is displaced there.
    if (most <= (own == held.end() ? 0 : own->second)) return std::nullopt;
    return oldest;
}

}  // namespace Term::LinkAdmission
