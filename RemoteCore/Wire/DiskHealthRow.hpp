#pragma once
// One row per disk of a paired machine's monitor page, ordered worst first, and the
// verdicts that sum up a page's disks and a status's disk-trouble list.

#include "RemoteCore/Wire/RemoteMonitor.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct DiskHealthRow {
    // Declaration order is the order rows are listed in.
    enum class Verdict { fail, watch, ok, unknown };

    struct Waiting {
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    struct NoSMART {
        friend bool operator==(const NoSMART&, const NoSMART&) = default;
    };
    // What the row was made from: a drive, a hard disk, or only the name of a disk whose
    // SMART data is still being read or cannot be read.
    using Source = std::variant<RemoteDrive, RemoteHDD, Waiting, NoSMART>;

    std::string id;
    std::string name;
    Verdict verdict = Verdict::unknown;
    std::optional<std::string> reason;
    Source source;

    friend bool operator==(const DiskHealthRow&, const DiskHealthRow&) = default;

    // "fail", "watch", "ok" or "unknown".
    static std::string_view rawValue(Verdict verdict);
    // Exactly one of the four words; nothing for any other text.
    static std::optional<Verdict> verdictFrom(std::string_view raw);

    // The rows of one monitor page: drives, hard disks, disks waiting, disks without
    // SMART data, then ordered fail, watch, ok, unknown, keeping that order within each.
    // A verdict word the machine sent wins over the rules read from the figures.
    static std::vector<DiskHealthRow> rows(const RemoteMonitor& monitor);

    // The verdict that sums up `rows`: fail, else watch, else unknown, else ok; nothing
    // without rows.
    static std::optional<Verdict> worst(const std::vector<DiskHealthRow>& rows);
};

namespace DiskTroubleLine {

// "fail" when any entry is at level "fail", else "watch"; nothing for a missing or empty list.
std::optional<std::string> level(const std::optional<std::vector<RemoteDiskTrouble>>& trouble);

}  // namespace DiskTroubleLine
