#pragma once
// What the overload guard chooses from one reading of the process table: the AI work,
// the system's own processes it never touches, the trees under given roots, which guest
// job a process belongs to, the job tree to pause while memory is in danger and the
// slowed group to give its priority back next. Pure functions of the samples and the
// values passed in; nothing here touches a process, a file or the guard's state.

#include "Platform/Clock.hpp"
#include "VantorCore/Guard/ProcessTables.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace GuardSelection {

// The job tree chosen for pausing.
struct PauseCandidate {
    std::int32_t root = 0;           // the tree's top ancestor among the AI work
    std::string name;                // its largest process
    std::vector<std::int32_t> pids;  // ascending; the root only when it is a candidate itself
    std::uint64_t bytes = 0;         // the tree's summed memory

    bool operator==(const PauseCandidate&) const = default;
};

// A tree is paused only from this size on.
inline constexpr std::uint64_t pauseThresholdBytes = 1073741824ULL;

// The readings whose category is an AI task, in the given order.
std::vector<ProcessSample> aiTasks(std::span<const ProcessSample> readings);

// True for the system's own processes: the command-line tool wherever it lies, and the
// application with everything inside its bundle (also under the bundle's former name).
// On Linux the application is one executable, "tavrin-kelvane", whose process names
// itself "Tavrin Kelvane".
bool isOwnProcess(const ProcessSample& sample);

// The readings that are not the system's own, in order.
std::vector<ProcessSample> withoutOwn(std::span<const ProcessSample> readings);

// The pid reached by following parent pids from the process while the parent is in the
// table and was not reached before: the process itself when its parent is not in it.
std::int32_t topAncestor(const ProcessSample& sample, const GuardTables::PidTable& table);
// The same from a pid; a pid that is not in the table is its own top ancestor.
std::int32_t topAncestor(std::int32_t pid, const GuardTables::PidTable& table);

// The roots present among the readings and all their descendants. A root that is not
// among the readings contributes nothing, not even children still naming it.
std::set<std::int32_t> trees(const std::set<std::int32_t>& roots, std::span<const ProcessSample> readings);

// Every pid in the tree of a guest root present among the readings, mapped to that root;
// a process under two roots belongs to the smaller.
std::map<std::int32_t, std::int32_t> guestOwners(const std::set<std::int32_t>& guestRoots,
                                                 std::span<const ProcessSample> readings);

// The heaviest tree of AI work (own processes left out, grouped by top ancestor among all
// of `tasks`) whose root is not excluded; none when nothing reaches 1 GiB. Of two trees
// of the same size the one met first in `tasks` is chosen.
std::optional<PauseCandidate> pauseCandidate(std::span<const ProcessSample> tasks,
                                             const std::set<std::int32_t>& excluding);

// The demoted pids grouped by top ancestor among `tasks` (a pid not among them is its
// own group); the group slowed most recently by its earliest demotion time (a group
// without any time counts as slowed first; equal times: the larger root). Empty when
// nothing is demoted.
std::set<std::int32_t> releaseGroup(std::span<const ProcessSample> tasks, const std::set<std::int32_t>& demoted,
                                    const std::map<std::int32_t, Date>& demotedAt);

// The names the guard's step uses for the same operations.
inline std::map<std::int32_t, std::int32_t> guestRoots(const std::set<std::int32_t>& roots,
                                                       std::span<const ProcessSample> readings) {
    return guestOwners(roots, readings);
}
inline std::set<std::int32_t> releaseBatch(std::span<const ProcessSample> tasks, const std::set<std::int32_t>& demoted,
                                           const std::map<std::int32_t, Date>& demotedAt) {
    return releaseGroup(tasks, demoted, demotedAt);
}

}  // namespace GuardSelection
