#include "VantorCore/NetGuard/NetGuardRunnerCore.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include <algorithm>

namespace NetGuardRunnerRanking {
namespace {

// A held ranking is sent again this often; the helper lets go of one not refreshed.
constexpr double refreshEvery = 20.0;
// How long after a change the system is given to follow the ranking before it is judged.
constexpr double followWithin = 8.0;
// How long a refused ranking stays withdrawn.
constexpr double refusedFor = 300.0;

}  // namespace
}  // namespace NetGuardRunnerRanking

void NetGuardRunner::Core::applyRanking(bool force) {
    using namespace NetGuardRunnerRanking;
    const double t = env.now();
    std::vector<std::string> wish;
    if (!refused) {
        std::optional<std::string> target = engine.config().enabled ? engine.active() : std::nullopt;
        wish = NetGuardSystem::demotions(target, services);
    }
    // A send that failed is sent again, a withdrawal included: the helper may still hold
    // the interfaces it was asked to let go.
    bool send = force || wish != ranked || rankFailed || (!wish.empty() && t - rankedAt >= refreshEvery);
    if (!send) return;
    if (wish != ranked) {
        changedAt = t;
        rankedAgain = false;
    }
    if (wish.empty() && ranked.empty() && !rankFailed) return;
    ranked = wish;
    rankedAt = t;
    std::weak_ptr<Core> weak = weak_from_this();
    env.rank(wish, [weak](bool ok) {
        if (std::shared_ptr<Core> core = weak.lock()) {
            Core* raw = core.get();
            raw->queue.async([raw, ok] {
                raw->rankFailed = !ok;
                if (!ok) raw->rankedAt = minusInfinity;
            });
        }
    });
}

void NetGuardRunner::Core::verifyRanking(double t) {
    using namespace NetGuardRunnerRanking;
    if (refused && t - refusedAt >= refusedFor) {
        refused = false;
        rankedAgain = false;
        changedAt = t;
    }
    if (ranked.empty() || rankFailed || t - changedAt < followWithin || !engine.active()) return;
    auto service = std::find_if(services.begin(), services.end(),
                                [&](const NetGuardService& s) { return s.id == *engine.active(); });
    if (service == services.end() || !service->present) return;
    std::optional<std::string> primary = env.primary();
    if (!primary) return;
    if (*primary == service->bsd || VPNDetect::isTunnel(*primary)) {
        rankedAgain = false;
        return;
    }
    // The system is not following the ranking: send it once more, then withdraw it.
    if (rankedAgain) {
        refused = true;
        refusedAt = t;
    } else {
        rankedAgain = true;
        changedAt = t;
    }
    applyRanking(true);
}
