/*
 * Answers a request for the AI quotas from the cache, without waiting for a fresh reading. When
 * the cache is empty or too old it starts a re-read on a detached thread, whose result can show up
 * in a later answer.
 */
#include "LinkCore/LinkQuota.hpp"

#include "VantorCore/Quota/AIQuotaReader.hpp"

#include <thread>

LinkQuota::LinkQuota(Seams seams) : seams_(std::move(seams)) {
    if (!seams_.cache) seams_.cache = [] { return AIQuotaReader::load(); };
    if (!seams_.history) seams_.history = [] { return AIQuotaHistory::load(AIQuotaHistory::url()); };
    if (!seams_.reread)
        seams_.reread = [](const std::vector<std::string>& ids) {
            AIQuotaReader::refreshIfStale(staleAfter, ids, AIQuotaReader::Sources::live());
        };
}

void LinkQuota::startReread(const std::vector<std::string>& ids) const {
    bool idle = false;
    if (!reading_->compare_exchange_strong(idle, true)) return;  // one is under way
    // The thread holds copies of the flag, the function and the ids, so it can outlive this
    // object.
    std::thread([reading = reading_, reread = seams_.reread, ids] {
        reread(ids);
        reading->store(false);
    }).detach();
}

std::optional<RemoteQuota> LinkQuota::remoteQuota(Date now, const std::vector<std::string>& ids) const {
    const AIQuota cache = seams_.cache();
    bool stale = cache.providers.empty();
    for (const AIQuota::Provider& p : cache.providers) {
        // Age counts from the last attempt, not the last success, so a recent failed attempt does
        // not make a provider stale. One that was never tried counts as infinitely old. A single
        // stale provider is enough.
        if (Clock::secondsBetween(p.triedAt.value_or(Clock::distantPast()), now) > staleAfter) {
            stale = true;
            break;
        }
    }
    if (stale) startReread(ids);
    if (cache.providers.empty()) return std::nullopt;

    const std::vector<AIQuotaHistory::Point> points = seams_.history();
    RemoteQuota quota;
    for (const AIQuota::Provider& p : cache.providers) {
        RemoteQuota::Provider row;
        row.id = p.id;
        row.name = p.name();
        for (const AIQuota::Window& w : p.main()) {
            RemoteQuota::Provider::Window window;
            window.week = w.kind == AIQuota::Window::Kind::week;
            window.remaining = w.remaining;
            window.resets = w.resets;
            std::optional<AIQuotaHistory::Forecast> forecast = AIQuotaHistory::forecast(w, p.id, points, now);
            // Only a forecast that the window runs out is passed on; other kinds leave the field
            // empty.
            if (forecast && forecast->kind == AIQuotaHistory::Forecast::Kind::runsOut) window.runsOut = forecast->at;
            row.windows.push_back(window);
        }
        row.readAt = p.readAt;
        // The windows and the time of the last reading are still sent beside the failure mark.
        if (p.error) row.failed = true;
        quota.providers.push_back(std::move(row));
    }
    return quota;
}
