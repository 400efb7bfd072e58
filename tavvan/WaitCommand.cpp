// `wait`: takes a turn in the queue for the calling shell and ends; the turn lasts
// while that shell runs, at most 45 minutes.

#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace tavvan {

namespace {
// Used when --timeout is given but cannot be read as a time; the "600" in waitCommand covers a
// missing option, so change both together.
constexpr double defaultTimeout = 600.0;
// In seconds: 45 min x 60 = 2700.
constexpr double waitLease = 2700.0;
}  // namespace

// A caller that already has a turn gets the queue's state and 0 at once, without joining a second
// time.
int waitCommand(const CommandLine& line) {
    if (QueueWaiter::holdsTurn()) {
        printLine(Compact::line(QueueWaiter::snapshot()));
        return 0;
    }
    const double timeout = parseSeconds(line.argumentAfter("--timeout").value_or("600")).value_or(defaultTimeout);
    const Date deadline = QueueWaiter::deadlineAfter(Clock::now(), timeout);
    std::error_code ignored;
    // Joins under the parent's pid, the calling shell, because this process ends as soon as the
    // turn comes. If the current directory cannot be read, an empty path is passed.
    const std::string id = JobQueue::join(static_cast<std::int32_t>(::getppid()), Session::myAgent(),
                                          line.argumentAfter("--label").value_or("wait"),
                                          std::filesystem::current_path(ignored).string(), true, false, std::nullopt,
                                          false, std::nullopt, false, Clock::now());
    const QueueWaiter::Turn turn = QueueWaiter::waitTurn(id, waitLease, deadline);
    const std::string summary = Compact::line(QueueWaiter::snapshot());
    // Only a timeout goes to standard error with 1; any other outcome counts as a turn.
    if (turn.kind == QueueWaiter::Turn::Kind::timedOut) {
        printError(summary);
        return 1;
    }
    printLine(summary);
    return 0;
}

}  // namespace tavvan
