#pragma once
// What the low-disk panel shows: the startup volume's figures at the last refresh, how
// its free space changed over the week, what grew lately, what can go without loss and
// whether a search for growth runs or has run. Changed on the GUI thread only; each
// change is announced by `changed`.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

class LowDiskModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    std::int64_t free = 0;
    std::int64_t total = 0;
    std::optional<DiskHistory::FreeChange> change;
    std::vector<DiskUsage::Change> recent;  // at most 5, largest first
    std::optional<Date> recentSince;        // none: within the last week
    std::int64_t safeBytes = 0;
    bool scanning = false;
    bool scanned = false;

    // Tells the views that fields changed.
    void announce();

Q_SIGNALS:
    void changed();
};
