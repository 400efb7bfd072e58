#pragma once
// The agents' proposals and scan requests, looked at once per published sample: proposals
// nobody answered in time are filed as expired, the oldest live one of each kind is
// handed to its window, and the oldest scan request is started or, when it waited too
// long, answered with an error.
//
// The disk windows, the move records and the disk scanner are not in this build: where
// the monitor would call them it names the call to its seam, so proposals wait there
// until they expire and scan requests until they get the error answer.

#include "Platform/Clock.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

class AgentRequests {
public:
    using Seam = std::function<void(std::string_view call)>;

    explicit AgentRequests(Seam seam) : seam_(std::move(seam)) {}

    // Cleanups, moves (at most every 30 s), uninstalls, then scans, in this order.
    void check(Date now);
    // Offers the uninstaller's retry when what the last uninstall left behind changed.
    void checkUninstallFailures();

    void checkCleanupRequests(Date now);
    void checkMoveRequests(Date now);
    void checkUninstallRequests(Date now);
    void checkScanRequests(Date now);

private:
    void call(std::string_view name) const {
        if (seam_) seam_(name);
    }

    Seam seam_;
    std::optional<Date> moveWatched_;  // absent: never, so the first look happens at once
};
