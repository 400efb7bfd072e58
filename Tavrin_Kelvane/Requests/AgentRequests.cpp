/*
 * Carries agents' requests from the store to the owner's windows or to the disk scanner. Each
 * proposal check asks the store for the live proposal, which also expires stale ones, then either
 * shows it through the window's hook with a sound or, with no hook set, names the call to the
 * seam. Scans go to the runner instead, and scanning_ holds back the next one until the answer is
 * filed. The retry offer after a failed uninstall is not part of check() and has to be called
 * separately.
 */
#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"

#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>

namespace {

// Saved uninstall failures are looked at no more often than this.
constexpr double leftoversEvery = 60;
// Moves are looked at no more often than this.
constexpr double moveWatchEvery = 30;
// A scan request not started within this long is answered with an error.
constexpr double scanLifetime = 600;
// Handed to the scan itself, whereas scanLifetime limits the wait before it starts.
constexpr double scanDeadline = 300;
constexpr int scanDepth = 3;

}  // namespace

void AgentRequests::check(Date now) {
    checkCleanupRequests(now);
    checkMoveRequests(now);
    checkUninstallRequests(now);
    checkScanRequests(now);
}

void AgentRequests::checkCleanupRequests(Date now) {
    const std::optional<CleanupSuggestion> live = VantorStore::expireStaleCleanups(now);
    if (!live) return;
    // Nothing is marked as handled here, so the seam hears the call again on each check while the
    // proposal is live.
    if (!cleanup_.show) {
        call("cleanupWindow.show");
        return;
    }
    if (cleanup_.visible()) {
        const std::optional<CleanupSuggestion> shown = cleanup_.held();
        // The same proposal is left alone whatever its status; a different one is left alone only
        // while pending. A held proposal already answered gives way to the live one. A closed
        // window skips this test, so a live proposal opens it again.
        if (shown && (shown->id == live->id || shown->status == "pending")) return;
    }
    cleanup_.show(*live);
    if (cleanup_.sound) cleanup_.sound->play("Tink");
}

void AgentRequests::checkMoveRequests(Date now) {
    // After a look at 0 s, a check at 29 s returns and one at 30 s goes on.
    if (moveWatched_ && Clock::secondsBetween(*moveWatched_, now) < moveWatchEvery) return;
    // Set before looking, so looks that find nothing count towards the interval too.
    moveWatched_ = now;
    call("relocation.watch");
    std::optional<Relocation::Suggestion> live = Relocation::expireStaleSuggestions(now);
    if (!live) return;
    if (!move_.show) {
        call("moveWindow.show");
        return;
    }
    // The owner is answering another proposal: this one waits.
    if (move_.answering()) return;
    move_.show(std::move(*live));
    if (move_.sound) move_.sound->play("Tink");
}

void AgentRequests::checkUninstallRequests(Date now) {
    const std::optional<UninstallSuggestion> live = VantorStore::expireStaleUninstalls(now);
    if (!live) return;
    if (!uninstall_.show) {
        call("uninstallWindow.show");
        return;
    }
    if (uninstall_.visible()) {
        // The owner is answering this proposal, or another one: this one waits.
        const std::optional<UninstallSuggestion> held = uninstall_.held();
        // Without the pending test, a newer proposal would replace the one being answered.
        if (held && (held->id == live->id || held->status == "pending")) return;
    }
    uninstall_.show(*live, false);
    if (uninstall_.sound) uninstall_.sound->play("Tink");
}

void AgentRequests::checkScanRequests(Date now) {
    if (scanning_) return;  // one requested scan at a time
    const std::vector<VantorStore::ScanRequest> requests = VantorStore::pendingScans();
    if (requests.empty()) return;
    const VantorStore::ScanRequest& oldest = requests.front();
    // Tested before the runner is, so requests are answered in the end even with no runner. One
    // waiting exactly 600 s may still start; each check expires at most one.
    if (Clock::secondsBetween(oldest.created, now) > scanLifetime) {
        VantorStore::finishScan(oldest.id,
                                Compact::json(Compact::Table{{"error", "expired before Tavrin Kelvane got to it"}}));
        return;
    }
    if (!scans_) {
        call("diskUsage.scan");
        return;
    }
    // Stays empty when the request names no volume or the path matches none; the scan runs all the
    // same.
    std::optional<DiskUsage::Volume> volume;
    if (oldest.volumePath) {
        for (const DiskUsage::Volume& v : DiskUsage::volumes()) {
            if (v.path == *oldest.volumePath) {
                volume = v;
                break;
            }
        }
    }
    // Set before the runner is called: if the runner answered before returning, setting it
    // afterwards would leave it true and block all later scans.
    scanning_ = true;
    // New for each scan, so an earlier cancel can't stop this one. The scan closure shares
    // ownership, which keeps it alive while the scan runs.
    scanProgress_ = std::make_shared<DiskUsage::Progress>();
    scans_(
        [request = oldest, volume, progress = scanProgress_] {
            // Runs off the GUI thread, so it works from captured copies and touches no member;
            // `oldest` itself refers into a vector that is gone by then.
            const std::string home = DiskUsage::home();
            const DiskUsage::Access access{DiskUsage::hasFullDiskAccess(), VantorStore::scanUserFolders(), {}};
            const DiskUsage::Report report = DiskUsage::scan(request.path, volume, access, scanDeadline, progress, home);
            return Compact::json(Compact::diskReport(report, scanDepth));
        },
        [this, id = oldest.id](const std::string& json) {
            // Filed before scanning_ is cleared, so the next check can't pick up the same request
            // again.
            VantorStore::finishScan(id, json);
            scanning_ = false;
            scanProgress_.reset();
        });
}

void AgentRequests::cancelScan() {
    // Only asks: scanning_ stays true until the runner delivers the answer. Without a scan under
    // way this does nothing.
    if (scanProgress_) scanProgress_->cancel();
}

// A set `show` stands for the whole window being set; the other hooks are called only then, as
// calling an empty std::function throws. Leaving here doesn't use up the minute, so the look
// happens on the first call after the window closes.
void AgentRequests::checkUninstallFailures(Date now) {
    // Not while the window is open, nor when the owner turned the offers off.
    if (uninstall_.show && (uninstall_.visible() || !uninstall_.offerRetry())) return;
    if (leftoversChecked_ && Clock::secondsBetween(*leftoversChecked_, now) <= leftoversEvery) return;
    leftoversChecked_ = now;
    const std::vector<Uninstall::Failure> failures = Uninstall::savedFailures();
    if (failures.empty()) return;
    std::vector<std::string> marks;
    // The sign records whether the leftover can be reached now, so "/a-" turning into "/a+" makes
    // a new signature and a new offer.
    for (const Uninstall::Failure& f : failures) marks.push_back(f.path + (Uninstall::canAccess(f) ? "+" : "-"));
    // Sorted so that the same failures in another order give the same signature.
    std::sort(marks.begin(), marks.end());
    // insert reports false for a signature already in the set, so a state offered once is not
    // offered again by this object, even if another came in between. It is recorded before the
    // window test, so the seam also hears of each state once.
    if (!leftoversOffered_.insert(Text::joined(marks, "|")).second) return;
    if (!uninstall_.show) {
        call("uninstallWindow.showRetry");
        return;
    }
    // No proposal goes with a retry; the flag alone tells the window what to show.
    uninstall_.show(std::nullopt, true);
    if (uninstall_.sound) uninstall_.sound->play("Tink");
}
