#include "VantorCore/Guard/MemoryCeilings.hpp"

#include <algorithm>

namespace MemoryCeilings {

namespace {

std::uint64_t limitBytes(std::int64_t megabytes) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(megabytes, 0)) * bytesPerMegabyte;
}

// What a limited process that is no longer sampled reports: only a confirmed ceiling
// counts; a reported ceiling kill counts at least the ceiling, no report counts by the
// share of the ceiling it had reached.
std::optional<std::uint64_t> reportedBytes(const OverloadGuard::Limited& entry, std::int64_t recordCeiling) {
    if (entry.confirmed != true) return std::nullopt;
    std::uint64_t limit = limitBytes(entry.megabytes.value_or(recordCeiling));
    if (!entry.ceilingKill) {
        if (static_cast<double>(entry.bytes) >= hitShare * static_cast<double>(limit)) return entry.bytes;
        return std::nullopt;
    }
    if (*entry.ceilingKill) return std::max(limit, entry.bytes);
    return std::nullopt;
}

}  // namespace

Decision decide(OverloadGuard& record, const Sample& sample, bool enabled, std::int64_t ceilingMB,
                std::int64_t guestCeilingMB) {
    Decision decision;
    // A ceiling below 0 (a stray setting) is no ceiling, exactly like 0: otherwise the
    // ceilings already set would never all be lifted.
    ceilingMB = std::max<std::int64_t>(ceilingMB, 0);
    guestCeilingMB = std::max<std::int64_t>(guestCeilingMB, 0);

    // A process whose exit was reported is gone even when its pid is sampled again: the
    // pid now belongs to another process, which has no ceiling yet.
    for (auto it = record.limited.begin(); it != record.limited.end();) {
        if (sample.live.contains(it->first) && !it->second.ceilingKill) {
            ++it;
            continue;
        }
        if (std::optional<std::uint64_t> bytes = reportedBytes(it->second, record.ceilingMB))
            decision.hits.push_back(Hit{it->second.name, *bytes, it->second.guest});
        it = record.limited.erase(it);
    }

    const std::int64_t owner = enabled ? ceilingMB : 0;
    for (const ProcessSample& process : sample.limitable) {
        std::optional<std::int32_t> guest;
        if (auto found = sample.guestOf.find(process.pid); found != sample.guestOf.end()) guest = found->second;
        const std::int64_t wanted = guest && guestCeilingMB > 0 ? guestCeilingMB : owner;
        const bool guestList = guest && guestCeilingMB > 0;

        auto existing = record.limited.find(process.pid);
        const bool had = existing != record.limited.end();
        if (wanted > 0) {
            OverloadGuard::Limited entry{process.name, process.memoryBytes, std::nullopt, std::nullopt, wanted, guest};
            if (had && existing->second.megabytes.value_or(record.ceilingMB) == wanted) {
                entry.confirmed = existing->second.confirmed;
                entry.ceilingKill = existing->second.ceilingKill;
            } else {
                (guestList ? decision.guestLimit : decision.limit).push_back(process.pid);
            }
            record.limited[process.pid] = std::move(entry);
        } else if (had) {
            decision.unlimit.push_back(process.pid);
            record.limited.erase(existing);
        }
    }

    if (owner == 0 && guestCeilingMB == 0) {
        for (const auto& [pid, entry] : record.limited)
            if (std::find(decision.unlimit.begin(), decision.unlimit.end(), pid) == decision.unlimit.end())
                decision.unlimit.push_back(pid);
        record.limited.clear();
    }

    std::sort(decision.limit.begin(), decision.limit.end());
    std::sort(decision.unlimit.begin(), decision.unlimit.end());
    std::sort(decision.guestLimit.begin(), decision.guestLimit.end());

    const std::int64_t guestInForce = guestCeilingMB > 0 ? guestCeilingMB : owner;
    record.guestCeilingMB = guestInForce > 0 ? std::optional<std::int64_t>(guestInForce) : std::nullopt;
    decision.guestCeilingMB = guestCeilingMB;
    record.ceilingMB = decision.ceilingMB = owner;
    return decision;
}

}  // namespace MemoryCeilings
