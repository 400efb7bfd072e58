#pragma once
// What the disk card shows, from one snapshot: a block per volume, the processes that
// read and write most, a health section per NVMe drive and per external hard disk, and
// the notes on external disks whose SMART is not read now or at all.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Cards {

inline constexpr std::size_t diskTopCount = 5;
// Read plus write at which a process counts as busy, in bytes per second.
inline constexpr double busyDiskRate = 1024;

struct VolumeModel {
    double usedShare = 0;   // 1 − free ÷ total, a total below 2 dividing by 1
    std::string percent;    // of the used share
    bool nearlyFull = false;  // above 0.9: the bar turns red
    std::string caption;    // used of total · free
    bool operator==(const VolumeModel&) const = default;
};
VolumeModel volumeModel(const SystemMetrics::Volume& volume);

// Processes whose read plus write reaches 1 KB/s, largest first (ties keep their order),
// the first five; not grouped by app.
std::vector<ProcessSample> busiestOnDisk(const std::vector<ProcessSample>& processes);
// The row's value (read plus write) and detail ("чтение … · запись …").
std::string diskRateText(const ProcessSample& process);
std::string diskRateDetail(const ProcessSample& process);

// A verdict line: its dot and words.
struct VerdictLine {
    CardColor dot = CardColor::unknown;
    std::string text;
    bool operator==(const VerdictLine&) const = default;
};
VerdictLine verdictLine(std::optional<DiskLevel> level);

struct DriveSectionModel {
    std::string title;
    VerdictLine verdict;
    std::optional<std::string> problem;  // why, when the level is not ok and there is a reason
    std::vector<RowModel> rows;
};
DriveSectionModel ssdSection(const DriveHealth& drive);

// The change of a counter: "5 → 8" between isolates when the baseline is below it, else
// the counter alone.
std::string changeText(std::uint64_t current, std::optional<std::uint64_t> before);

struct HDDSectionModel {
    std::string title;
    VerdictLine verdict;
    std::vector<RowModel> rows;
    std::string footer;  // "SMART через USB-мост · " and when it was read
    std::string footerHelp;
};
HDDSectionModel hddSection(const HDDHealth& disk, Date now);

// The notes on an external disk that waits for its next reading and on one whose bridge
// gives no SMART: title, text and hover help.
struct DiskNote {
    std::string title;
    std::string text;
    std::string help;
};
DiskNote waitingNote(const std::string& disk);
DiskNote noSMARTNote(const std::string& disk);

}  // namespace Cards
