#pragma once
// What the disk-usage screen writes and draws, as plain values: the usage bar's segments,
// the titles of folders, files and advice, the status line, the move hint and the safety
// headings. Pure functions of a report; the views only lay them out.

#include "VantorCore/Disk/DiskUsage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DiskUsageTexts {

// The named colours the screen paints with; the views map them onto the palette.
enum class Tint { accent, secondary, gray, blue, purple, teal, pink, green, orange };

struct Segment {
    std::string name;
    std::int64_t bytes = 0;
    Tint tint = Tint::accent;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// The folder the system keeps its programs in ("/opt" here, "/Applications" where the
// owner's programs live in a folder of that name).
bool isProgramsFolder(const std::string& path);

// The usage bar of `volume`: one "Занято" segment unless `report` is of the same volume;
// otherwise up to four counted, non-empty root folders, then "Прочее" for used space the
// folders leave over when it is more than the total ÷ 200.
std::vector<Segment> segments(const std::optional<DiskUsage::Report>& report, const DiskUsage::Volume& volume,
                              const std::string& home);

// A segment's width on a bar `barWidth` wide: at least 2, in proportion to the total.
double segmentWidth(std::int64_t bytes, std::int64_t total, double barWidth);

// "Система и непосчитанное", "Ваша папка", "Программы" for the three fixed places, "~/rest"
// under home (only past a "/"), else the path itself.
std::string displayPath(const std::string& path, const std::string& name, const std::string& home);
// A folder row's title: the three fixed places by name, else the node's own name.
std::string folderTitle(const DiskUsage::Node& node, const std::string& home);

// An advice entry's title and detail line (also the growth rows').
std::string adviceTitle(const std::string& path, const std::string& name, const DiskUsage::Kind& kind,
                        const std::string& home);
std::string adviceDetail(const std::string& path, const std::string& name, const DiskUsage::Kind& kind,
                         const std::string& home);

// The kind's what and how texts in this process's language.
std::string whatText(const DiskUsage::Kind& kind);
std::string howText(const DiskUsage::Kind& kind);

// The parent of `target` under `root` (the last one found when several claim it); none
// when it is not there or is the root.
const DiskUsage::Node* parent(const DiskUsage::Node& target, const DiskUsage::Node& root);

// "Посчитано за N с, T", N rounded halves away from zero, T the report's time as
// `timeText` wrote it.
std::string statusText(const DiskUsage::Report& report, const std::string& timeText);
// Used space for the summary: total − free when that is at least 1, else 0.
std::int64_t usedBytes(const DiskUsage::Volume& volume);

// Headings and explanations of the three safety levels; their colours.
std::string safetyTitle(DiskUsage::Safety safety);
std::string safetySubtitle(DiskUsage::Safety safety);
Tint safetyTint(DiskUsage::Safety safety);

// Whether a settings address opens on this desktop: another system's settings panes
// ("x-apple.systempreferences:…") have nothing to open here.
bool opensHere(const std::string& address);
// The label of an advice action's button; none for `none` and for settings that do not
// open here.
std::optional<std::string> actionLabel(const DiskUsage::Action& action);

// The folders of the move catalogue that the advice puts at 200,000,000 bytes or more:
// their titles, largest first (equal sizes in catalogue order), and the total.
struct MoveHint {
    std::vector<std::string> titles;
    std::int64_t bytes = 0;
};
MoveHint moveHint(const DiskUsage::Report& report, const std::string& home);

// The Russian title of a folder of the move catalogue; `title` for any other id.
std::string moveTitle(const std::string& id, const std::string& title);

// The advice of one safety level, in the report's order, and their total.
std::vector<DiskUsage::Advice> adviceOf(const DiskUsage::Report& report, DiskUsage::Safety safety);

}  // namespace DiskUsageTexts
