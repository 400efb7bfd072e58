// du: what takes the space on a disk or in a folder: the largest top entries, what grew
// lately, advice per entry and what could not be counted. It only reads.

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/SizeText.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"

#include <cstdio>

namespace tavvan {

namespace {

// In seconds, and used both when no timeout is given and when the given one does not parse.
constexpr double defaultTimeout = 300;
constexpr std::size_t topEntries = 15;
// Depth of the tree in the JSON output only; the text report shows just the root's direct
// children.
constexpr int jsonDepth = 3;

using Text::sizeText;

// Pads on the right to ten bytes so the paths line up: "1.2 GB" gets four spaces. A longer text is
// kept whole and pushes its path to the right.
std::string columnSize(std::int64_t bytes) {
    std::string text = sizeText(bytes);
    if (text.size() < 10) text.resize(10, ' ');
    return text;
}

// Names match without regard to case, paths only exactly. The first match in the list's order
// wins, so of two disks with the same name the earlier one is taken.
std::optional<DiskUsage::Volume> named(const std::string& name, const std::vector<DiskUsage::Volume>& volumes) {
    for (const DiskUsage::Volume& v : volumes) {
        if (Text::lowered(v.name) == Text::lowered(name) || v.path == name) return v;
    }
    return std::nullopt;
}

void printReport(const DiskUsage::Report& report) {
    const DiskUsage::Volume& v = report.volume;
    std::string header = v.name + ": " + sizeText(v.usedBytes()) + " used of " + sizeText(v.totalBytes) + ", " +
                         sizeText(v.freeBytes) + " free";
    if (v.purgeableBytes > 0) header += " (" + sizeText(v.purgeableBytes) + " purgeable)";
    char scanned[96];
    std::snprintf(scanned, sizeof scanned, " · scanned in %.0f s%s", report.seconds,
                  report.complete ? "" : " (stopped early)");
    printLine(header + scanned);

    // Shows the children in the order the report holds them; nothing is sorted here, so the cut at
    // fifteen relies on the scan's order.
    for (std::size_t i = 0; i < report.root.children.size() && i < topEntries; ++i) {
        const DiskUsage::Node& child = report.root.children[i];
        std::string line = "  " + columnSize(child.bytes) + " " + child.path;
        if (child.lock) line += " [" + std::string(DiskUsage::rawValue(*child.lock)) + "]";
        printLine(line);
    }
    if (!report.recent.empty()) {
        // The heading depends on whether there is an earlier scan to compare with: growth since
        // its date, or else the files of the last seven days.
        printLine(report.recentSince ? "Grew since the scan of " + localTime(*report.recentSince, "%b %-d, %Y %H:%M") + ":"
                                     : std::string("Files created or changed in the last 7 days:"));
        for (const DiskUsage::Change& c : report.recent) printLine("  " + columnSize(c.bytes) + " " + c.path);
    }
    printLine(report.advice.empty() ? "Advice: nothing to suggest." : "Advice:");
    for (const DiskUsage::Advice& a : report.advice) {
        printLine("  [" + std::string(DiskUsage::rawValue(a.kind.safety)) + "] " + sizeText(a.bytes) + "  " + a.path +
                  " — " + a.kind.what + ": " + a.kind.how);
    }
    if (!report.skipped.empty()) {
        std::vector<std::string> paths;
        for (const DiskUsage::Node& n : report.skipped) paths.push_back(n.path);
        printLine("Not counted (counted only when the owner asks, or no permission to read it): " + Text::joined(paths, ", "));
    }
}

}  // namespace

// Settles what to scan, scans once, then prints that one report as JSON or text. A wrong disk name
// or a refused folder ends with status 2 before the scan starts.
int duCommand(const CommandLine& line) {
    const std::vector<DiskUsage::Volume> volumes = DiskUsage::volumes();
    const std::optional<std::string> volumeName = line.argumentAfter("--volume");
    const std::optional<std::string> timeoutText = line.argumentAfter("--timeout");

    // At most one of these two gets a value: a named disk keeps the folder argument from being
    // read. With neither option nor folder, both reach the scan empty.
    std::optional<DiskUsage::Volume> volume;
    std::optional<std::string> path;
    const std::string home = DiskUsage::home();
    if (volumeName) {
        volume = named(*volumeName, volumes);
        if (!volume) {
            std::vector<std::string> names;
            for (const DiskUsage::Volume& v : volumes) names.push_back(v.name);
            printLine("No mounted disk named " + *volumeName + ". Disks: " + Text::joined(names, ", "));
            return 2;
        }
    } else {
        const std::vector<std::string>& arguments = line.arguments();
        for (std::size_t i = 2; i < arguments.size(); ++i) {
            const std::string& a = arguments[i];
            // Steps over flags and over the text given to --timeout, so in `du --timeout 60
            // ~/Music` the 60 is not taken for the folder. An absent option equals no argument, so
            // it skips nothing.
            if (a.starts_with("--") || a == volumeName || a == timeoutText) continue;
            // The tilde is expanded here for arguments the shell passed on untouched: "~/Music"
            // becomes the home path plus "/Music". Only the first folder counts; later ones are
            // ignored.
            path = a.starts_with("~") ? home + a.substr(1) : a;
            break;
        }
        if (std::optional<std::string> refused = path ? DiskUsage::folderRefusal(*path) : std::nullopt) {
            printLine(*refused);
            return 2;
        }
    }
    // A timeout that cannot be read, such as "abc", falls back to 300 without a message.
    const double timeout = timeoutText ? parseSeconds(*timeoutText).value_or(defaultTimeout) : defaultTimeout;

    const DiskUsage::Report report = DiskUsage::scan(path, volume, DiskUsage::Access{}, timeout,
                                                     std::make_shared<DiskUsage::Progress>(), home);
    if (line.hasFlag("--json")) {
        printExact(Compact::json(Compact::diskReport(report, jsonDepth), true));
        return 0;
    }
    printReport(report);
    // A scan that stopped early also returns 0; the text report says so in its header line.
    return 0;
}

}  // namespace tavvan
