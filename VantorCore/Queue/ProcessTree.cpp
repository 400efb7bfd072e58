/*
 * Finds the processes that belong to a job and signals them. A parent table comes from /proc or
 * from ps text, processTree walks it from the root, and terminate relies on the resulting order,
 * parents before their children. The table is a snapshot, so terminate also needs each pid's start
 * ticks, index by index, to avoid signalling a later process under the same pid.
 */
#include "VantorCore/Queue/ProcessTree.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include <charconv>
#include <csignal>
#include <set>
#include <sstream>
#include <unistd.h>

namespace JobQueue {

namespace {

std::optional<std::int32_t> decimal(const std::string& piece) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece must be a number that fits: 12x stops early at the x, and 3000000000 is out
    // of range for 32 bits.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ps(const std::vector<std::string>& arguments, double timeout) {
    Bounded::Result result = Bounded::run("/bin/ps", arguments, timeout);
    // The exit status is not looked at, so a ps that ended with an error still yields its output.
    if (result.timedOut || result.pid == 0) return std::nullopt;
    return result.output;
}

ParentTable parentTable() {
    ParentTable table;
    for (std::int32_t pid : ProcFs::pids(ProcFs::defaultRoot)) {
        // A process that ends between the listing and this read is left out.
        if (auto stat = ProcFs::stat(ProcFs::defaultRoot, pid)) table[pid] = stat->ppid;
    }
    return table;
}

ParentTable parseParentTable(const std::string& text) {
    ParentTable table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> pieces;
        for (std::string word; words >> word;) pieces.push_back(word);
        if (pieces.size() != 2) continue;
        auto pid = decimal(pieces[0]), parent = decimal(pieces[1]);
        if (pid && parent) table[*pid] = *parent;
    }
    return table;
}

std::vector<std::int32_t> processTree(std::int32_t root, const ParentTable& parents) {
    // Each parent's children in table order, gathered once.
    std::map<std::int32_t, std::vector<std::int32_t>> children;
    for (const auto& [pid, parent] : parents) children[parent].push_back(pid);
    std::vector<std::int32_t> tree{root};
    std::set<std::int32_t> listed{root};
    // The list grows while it is walked, so it is indexed; push_back could invalidate an iterator.
    // With 11 and 12 under 10, and 13 under 11, root 10 gives 10, 11, 12, 13.
    for (size_t next = 0; next < tree.size(); ++next) {
        auto found = children.find(tree[next]);
        if (found == children.end()) continue;
        for (std::int32_t pid : found->second) {
            // Listing a pid once also ends the walk when entries name each other as parent.
            if (listed.insert(pid).second) tree.push_back(pid);
        }
    }
    return tree;
}

void terminate(const std::vector<std::int32_t>& tree, const std::vector<std::uint64_t>& startTicks) {
    terminate(tree, startTicks, [](std::int32_t pid, std::uint64_t ticks, int signal) {
        ProcessSignals::send(pid, ticks, signal);
    });
}

void terminate(const std::vector<std::int32_t>& tree, const std::vector<std::uint64_t>& startTicks,
               const SignalSender& send) {
    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    auto signal = [&](size_t i, int number) {
        std::int32_t pid = tree[i];
        // A tick list shorter than the tree counts as unknown starts, so those pids are spared.
        std::uint64_t ticks = i < startTicks.size() ? startTicks[i] : 0;
        if (pid <= 1 || pid == self || ticks == 0) return;
        send(pid, ticks, number);
    };
    for (size_t i = tree.size(); i-- > 0;) signal(i, SIGTERM);
    // This waits until the TERM loop is done, so a stopped process wakes with its TERM already
    // pending.
    for (size_t i = 0; i < tree.size(); ++i) signal(i, SIGCONT);
}

}  // namespace JobQueue
