#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"

#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"
#include "VantorCore/Store/OwnerProposal.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

namespace {

// Moves are looked at no more often than this.
constexpr double moveWatchEvery = 30;
// A scan request not started within this long is answered with an error.
constexpr double scanLifetime = 600;

}  // namespace

void AgentRequests::check(Date now) {
    checkCleanupRequests(now);
    checkMoveRequests(now);
    checkUninstallRequests(now);
    checkScanRequests(now);
}

void AgentRequests::checkCleanupRequests(Date now) {
    if (VantorStore::expireStaleCleanups(now)) call("cleanupWindow.show");
}

void AgentRequests::checkMoveRequests(Date now) {
    if (moveWatched_ && Clock::secondsBetween(*moveWatched_, now) < moveWatchEvery) return;
    moveWatched_ = now;
    call("relocation.watch");
    if (VantorStore::expireStaleProposals(VantorStore::RequestQueue::named("moves"), now)) call("moveWindow.show");
}

void AgentRequests::checkUninstallRequests(Date now) {
    if (VantorStore::expireStaleProposals(VantorStore::RequestQueue::named("uninstalls"), now)) {
        call("uninstallWindow.show");
    }
}

void AgentRequests::checkScanRequests(Date now) {
    const std::vector<VantorStore::ScanRequest> requests = VantorStore::pendingScans();
    if (requests.empty()) return;
    const VantorStore::ScanRequest& oldest = requests.front();
    if (Clock::secondsBetween(oldest.created, now) > scanLifetime) {
        VantorStore::finishScan(oldest.id,
                                Compact::json(Compact::Table{{"error", "expired before Tavrin Kelvane got to it"}}));
        return;
    }
    call("diskUsage.scan");
}

void AgentRequests::checkUninstallFailures() { call("uninstall.savedFailures"); }
