/*
 * Finds the simulator service's pid in a process listing and gathers what is using simulators:
 * devices, applications and queue jobs. Both public functions come in two forms; the one without a
 * listing takes it from this machine's processes and hands it to the other, which does the work on
 * plain text. Without a listing there is no pid, no device and no application, but jobs are still
 * reported, since they come from the tickets alone.
 */
#include "VantorCore/Simulators/SimService.hpp"

#include "Platform/ProcFs.hpp"
#include "VantorCore/Readings/ProcessListing.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace SimService {

namespace {

// The non-empty lines of a process listing, decoded with ill-formed bytes replaced.
std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> result;
    const std::string text = Utf8::repaired(output);
    std::size_t start = 0;
    // The last line ends at text.size(), which puts start one past it and ends the loop.
    // "a\n\nb\n" gives "a" and "b".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

std::optional<std::int32_t> leadingPID(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    std::string_view first = line.substr(0, line.find(' '));
    std::int32_t pid = 0;
    auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), pid);
    // The whole first word must be a number: "  412 name" gives 412, while "412x name", a blank
    // line or a value too large for 32 bits gives nothing.
    if (error != std::errc() || end != first.data() + first.size() || first.empty()) return std::nullopt;
    return pid;
}

std::string jobText(const QueueTicket& ticket) {
    // filename() of a path that ends in a slash is empty, so trailing slashes go first:
    // "/work/app/" with label "tests" becomes "app: tests". An empty folder or "/" leaves the
    // label alone.
    std::string_view folder = ticket.folder;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    std::string last = std::filesystem::path(folder).filename().string();
    if (last.empty() || last == "/") return ticket.label;
    return last + ": " + ticket.label;
}

bool runsHereOnSimulators(const QueueTicket& ticket) {
    // A ticket that has a runner set does not count as running here, nor does one that states no
    // needs.
    if (ticket.state != QueueTicket::State::running || ticket.runner || !ticket.needs) return false;
    return std::find(ticket.needs->begin(), ticket.needs->end(), "simulator") != ticket.needs->end();
}

}  // namespace

std::optional<std::int32_t> servicePID(const std::optional<std::string>& listing) {
    if (!listing) return std::nullopt;
    // A line that names the service but does not start with a pid is passed over, and the search
    // goes on to the next.
    for (const std::string& line : lines(*listing)) {
        if (!contains(line, serviceName)) continue;
        if (auto pid = leadingPID(line)) return pid;
    }
    return std::nullopt;
}

std::optional<std::int32_t> servicePID() {
    return servicePID(ProcessListing::programs(ProcFs::defaultRoot, static_cast<std::uint32_t>(::geteuid())));
}

Users users(const std::vector<QueueTicket>& tickets, const std::map<std::string, std::string>& names,
            const std::optional<std::string>& listing) {
    // Sets, so that several processes of one application or device give one entry, in sorted
    // order.
    std::set<std::string> devices, apps;
    for (const std::string& line : listing ? lines(*listing) : std::vector<std::string>{}) {
        // Each line counts for the first branch that fits. Inside a path the name must be followed
        // by a space, so "/launchd_sim.log" does not match.
        if (line.starts_with("launchd_sim") || contains(line, "/launchd_sim ")) {
            std::vector<std::string> found = SimulatorUse::udids(line);
            if (found.empty()) continue;
            // udids() returns upper case, so a name is found here only under an upper-case key;
            // otherwise the udid itself stands for the device.
            auto named = names.find(found.front());
            devices.insert(named != names.end() ? named->second : found.front());
        } else if (contains(line, "/Xcode.app/Contents/MacOS/Xcode")) {
            apps.insert("Xcode");
        } else if (contains(line, "/Simulator.app/Contents/MacOS/Simulator")) {
            apps.insert("Simulator");
        } else if (contains(line, "claude-ios-sim") || contains(line, "FBSimulatorControl")) {
            apps.insert("Claude");
        }
    }
    Users result{{devices.begin(), devices.end()}, {}, {apps.begin(), apps.end()}};
    for (const QueueTicket& ticket : tickets) {
        if (runsHereOnSimulators(ticket)) result.jobs.push_back(jobText(ticket));
    }
    return result;
}

Users users(const std::vector<QueueTicket>& tickets, const std::map<std::string, std::string>& names) {
    return users(tickets, names, ProcessListing::commands(ProcFs::defaultRoot));
}

}  // namespace SimService
