// status, top, jobs, threads, watch and history: the reports agents read to decide how
// much work to start. They only read.

#include "Platform/Clock.hpp"
#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/CurrentSnapshot.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace tavvan {

// One snapshot feeds both forms, so the summary, its reasons and the advice describe the same
// moment. With --json the text form is never reached.
int statusCommand(const CommandLine& line) {
    const VantorSnapshot snapshot = currentSnapshot(false);
    if (line.hasFlag("--json")) {
        printExact(Compact::json(Compact::status(snapshot, 10), true));
        return 0;
    }
    printLine(Compact::line(snapshot));
    for (const std::string& reason : snapshot.assessment.reasons) printLine("  • " + reason);
    // The lookup of the caller's agent is handed over as a function, so it runs only if
    // Compact::advice calls it.
    const std::function<std::optional<std::int32_t>()> me = [] { return Session::myAgent(); };
    for (const std::string& advice : Compact::advice(snapshot, me)) printLine("→ " + advice);
    return 0;
}

int topCommand(const CommandLine& line) {
    const VantorSnapshot snapshot = currentSnapshot(false);
    if (line.hasFlag("--json")) {
        const auto me = Session::myAgent();
        Compact::List list;
        for (const ProcessSample& process : snapshot.processes) list.emplace_back(Compact::process(process, me));
        printExact(Compact::json(list, true));
        return 0;
    }
    printLine("  PID   CPU%   MEM MB  CATEGORY   NAME");
    for (const ProcessSample& process : snapshot.processes) {
        const std::string category(rawValue(process.category));
        char columns[96];
        // Integer division gives whole mebibytes: 1,572,864 bytes print as 1, and anything under
        // 1,048,576 as 0. The name is appended after formatting, so the 96-byte buffer cannot cut
        // it short.
        std::snprintf(columns, sizeof columns, "%6d %6.1f %8llu  %-10s ", process.pid, process.cpuPercent,
                      static_cast<unsigned long long>(process.memoryBytes / 1048576), category.c_str());
        printLine(columns + process.name);
    }
    return 0;
}

int jobsCommand(const CommandLine&) {
    // The count `status` states: under critical load that is 0, start nothing heavy now.
    std::printf("%d\n", currentSnapshot(false).assessment.recommendedParallelJobs);
    return 0;
}

// Splits the logical cores evenly between the jobs counted below and the caller. With 10 cores,
// two such jobs and a caller that holds no turn there are three sharers, and 10 / 3 gives 3
// threads, provided the recommendation is not lower.
int threadsCommand(const CommandLine&) {
    const VantorSnapshot snapshot = currentSnapshot(false);
    const std::vector<QueueTicket> tickets = JobQueue::current(Clock::now());
    long long jobsHere = 0;
    // A ticket counts only when it is running, has no runner and is marked as running a command;
    // an unset runsCommand is taken as false.
    for (const QueueTicket& ticket : tickets)
        if (isRunning(ticket) && !ticket.runner && ticket.runsCommand.value_or(false)) ++jobsHere;
    // The caller's own build counts unless it already runs inside a running turn.
    const long long sharers = std::max(1LL, jobsHere + (QueueWaiter::holdsTurn(tickets) ? 0 : 1));
    // Eight cores among 12 sharers would give 0, so the share is raised to 1. The recommendation
    // is applied afterwards and caps the result.
    long long threads = std::max(1LL, snapshot.metrics.cpu.logicalCores / sharers);
    threads = std::min<long long>(threads, snapshot.assessment.recommendedBuildThreads);
    std::printf("%lld\n", threads);
    return 0;
}

int watchCommand(const CommandLine& line) {
    // A missing or unreadable interval becomes 2 seconds, and a parsed value below 1 is raised to
    // 1.
    const double interval =
        std::max(1.0, parseSeconds(line.argumentAfter("--interval").value_or("2")).value_or(2.0));
    // A count of 0 means no end, and a missing or unreadable count is read as 0 too.
    const std::int64_t count = parseCount(line.argumentAfter("--count").value_or("0")).value_or(0);
    if (count < 0) return 0;
    Sampler sampler(VantorConfig::load(), 0);
    // The first sample only gives the next one its rates.
    sampler.sample();
    // The wait comes before each print: with an interval of 5 and a count of 3, the last report
    // appears about 15 seconds after the first sample.
    for (std::int64_t printed = 0; count == 0 || printed < count; ++printed) {
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        printExact(Compact::json(Compact::status(sampler.sample(), 5), false));
    }
    return 0;
}

int historyCommand(const CommandLine& line) {
    std::int64_t limit = parseCount(line.argumentAfter("--limit").value_or("50")).value_or(50);
    // A negative limit shows nothing, as a limit of 0 does.
    limit = std::clamp<std::int64_t>(limit, 0, std::numeric_limits<int>::max());
    // The clamp above keeps this cast lossless: a limit of 5,000,000,000 arrives as 2,147,483,647.
    const std::vector<VantorStore::Action> actions = VantorStore::recentActions(static_cast<int>(limit));
    if (line.hasFlag("--json")) {
        Compact::List list;
        for (const VantorStore::Action& action : actions) list.emplace_back(Compact::action(action));
        printExact(Compact::json(list, true));
        return 0;
    }
    for (const VantorStore::Action& action : actions)
        printLine(localTime(action.date, "%Y-%m-%d %H:%M") + "  " + Text::fitted(action.actor, 5) + " " + action.kind +
                  ": " + action.name + " — " + action.detail);
    return 0;
}

}  // namespace tavvan
