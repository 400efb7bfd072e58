#pragma once
// The AI-subscription quota rows paired devices see: one row per cached provider with its
// main windows, what is left of each, when it resets and, when the history's pace says so,
// when it runs out first. Answered from the cache at once; a provider whose last reading
// attempt is over 900 s old starts one re-read in the background, whose result a later
// call sees. One object serves its process: while its re-read runs, no other starts.

#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/AIQuotaHistory.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LinkQuota {
public:
    struct Seams {
        // The cached quota and the quota history; by default the data directory's files.
        std::function<AIQuota()> cache;
        std::function<std::vector<AIQuotaHistory::Point>()> history;
        // Re-reads the stale providers of `ids`; runs on a thread of its own. By default the
        // quota reader with its real sources, 900 s the most a reading may be old.
        std::function<void(const std::vector<std::string>& ids)> reread;
    };

    explicit LinkQuota(Seams seams = {});

    // The rows at `now`, none when the cache holds no provider; may start a re-read of `ids`.
    std::optional<RemoteQuota> remoteQuota(Date now, const std::vector<std::string>& ids) const;

    // Seconds after which a provider's last attempt makes it stale.
    static constexpr double staleAfter = 900;

private:
    void startReread(const std::vector<std::string>& ids) const;

    Seams seams_;
    std::shared_ptr<std::atomic<bool>> reading_ = std::make_shared<std::atomic<bool>>(false);
};
