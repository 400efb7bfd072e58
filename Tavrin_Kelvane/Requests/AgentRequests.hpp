#pragma once
// The agents' proposals and scan requests, looked at once per published sample: proposals
// nobody answered in time are filed as expired, the oldest live one of each kind is
// handed to its window, and the oldest scan request is started or, when it waited too
// long, answered with an error.
//
// The windows are handed in as the hooks the checks call; until a window is handed in,
// its calls are named to the seam, so its proposals wait there until they expire. Scan
// requests are scanned one at a time off the GUI thread by the runner given.

#include "Platform/Clock.hpp"

#include "VantorCore/Disk/CleanupSuggestion.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

struct SoundSink;

class AgentRequests {
public:
    using Seam = std::function<void(std::string_view call)>;

    // Runs `scan` off the GUI thread, then `answer` with its text back on the GUI thread.
    using ScanRunner = std::function<void(std::function<std::string()> scan, std::function<void(std::string)> answer)>;

    // Without a runner a scan request is named to the seam ("diskUsage.scan") instead.
    explicit AgentRequests(Seam seam, ScanRunner scans = {}) : seam_(std::move(seam)), scans_(std::move(scans)) {}

    // Cleanups, moves (at most every 30 s), uninstalls, then scans, in this order.
    void check(Date now);
    // Offers the uninstaller's retry ("uninstallWindow.showRetry") when what the last
    // uninstall left behind, or which of it can be reached now, changed since the last
    // offer; looks at most once a minute.
    void checkUninstallFailures(Date now);

    // The oldest live cleanup proposal goes to the cleanup window with "Tink", unless the
    // window is open on it or on another pending one. Without a window it is named to the
    // seam ("cleanupWindow.show").
    void checkCleanupRequests(Date now);
    // The cleanup window as the checks see it.
    struct CleanupWindow {
        std::function<bool()> visible;
        // The proposal its model holds.
        std::function<std::optional<CleanupSuggestion>()> held;
        std::function<void(const CleanupSuggestion& suggestion)> show;
        std::shared_ptr<SoundSink> sound;
    };
    void setCleanupWindow(CleanupWindow window) { cleanup_ = std::move(window); }
    void checkMoveRequests(Date now);
    void checkUninstallRequests(Date now);
    void checkScanRequests(Date now);
    // The move window as the checks see it; without one a live move proposal is named to
    // the seam ("moveWindow.show").
    struct MoveWindow {
        // The owner is answering a proposal in it now.
        std::function<bool()> answering;
        std::function<void(Relocation::Suggestion suggestion)> show;
        std::shared_ptr<SoundSink> sound;
    };
    void setMoveWindow(MoveWindow window) { move_ = std::move(window); }
    // The uninstaller window as the checks see it. Until it is set, its calls are named
    // to the seam ("uninstallWindow.show", "uninstallWindow.showRetry").
    struct UninstallWindow {
        std::function<bool()> visible;
        // The proposal its model holds.
        std::function<std::optional<UninstallSuggestion>()> held;
        // The model's `offerRetry`.
        std::function<bool()> offerRetry;
        // Shows it for a proposal, or for a retry.
        std::function<void(std::optional<UninstallSuggestion> suggestion, bool retry)> show;
        std::shared_ptr<SoundSink> sound;
    };
    void setUninstallWindow(UninstallWindow window) { uninstall_ = std::move(window); }

    // Asks a requested scan under way to stop at its next look (quitting).
    void cancelScan();
    bool scanningForAI() const { return scanning_; }

private:
    void call(std::string_view name) const {
        if (seam_) seam_(name);
    }

    Seam seam_;
    ScanRunner scans_;
    bool scanning_ = false;
    std::shared_ptr<DiskUsage::Progress> scanProgress_;
    std::optional<Date> moveWatched_;  // absent: never, so the first look happens at once
    std::optional<Date> leftoversChecked_;
    std::set<std::string> leftoversOffered_;  // failure signatures offered for a retry
    CleanupWindow cleanup_;
    MoveWindow move_;
    UninstallWindow uninstall_;
};
