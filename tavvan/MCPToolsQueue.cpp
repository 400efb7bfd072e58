// The queue tools and the stop of a runaway process: the session's turn in the shared
// queue, what the queue holds, and stopping a process an AI agent started.

#include "tavvan/LocalTime.hpp"
#include "tavvan/MCPTools.hpp"
#include "tavvan/QueueEntries.hpp"

#include "VantorCore/Actions/AIProcessControl.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <limits>

namespace MCPTools {

namespace {

// Seconds to wait when the caller gives no timeout_seconds.
constexpr std::int64_t defaultWait = 20;
constexpr std::int64_t longestWait = 45;

// Builds one entry of the queue's answer: the common fields first, then the details, then the two
// fields that depend on them or on the ticket's state. The caller passes the time, the waiting
// count and the health, so the entries of one answer agree with each other.
Compact::Table queueEntry(const QueueTicket& ticket, std::int64_t waiting, std::optional<std::int32_t> me,
                          const std::optional<SimHealth>& health, Date now) {
    Compact::Table entry = tavvan::ticketBasics(ticket);
    // Seconds become minutes before the cut: 150 seconds are 2.5 minutes at that point.
    entry["minutes"] = Compact::truncated(Clock::secondsBetween(tavvan::since(ticket), now) / 60);
    entry["yours"] = ticket.agent == me;
    tavvan::addTicketDetails(entry, ticket, health, now);
    // Looks at what the helpers above put into the entry, so it must stay after them. The count
    // was taken once for the whole queue and is the same on each entry that shows it.
    if (entry.contains("silent_minutes")) entry["waiting_behind"] = waiting;
    // The holder's number is shown just for a running ticket that runs a command; a ticket that
    // does not say whether it does counts as one that does not.
    if (isRunning(ticket) && ticket.runsCommand.value_or(false)) entry["pid"] = ticket.holder;
    return entry;
}

// Empty unless a health record exists and holds the service to be down at `now`. The text starts
// with a line feed because it is appended to the JSON list. An unknown start time is shown as "?".
std::string simulatorServiceNote(const std::optional<SimHealth>& health, Date now) {
    if (!health || !health->believedDown(now)) return "";
    return "\nThe simulator service (CoreSimulator) is not responding since " +
           (health->since ? tavvan::localTime(*health->since, "%H:%M") : std::string("?")) +
           ": simulator jobs wait in the queue and start by themselves when it answers; do not rerun them and do "
           "not kill CoreSimulator (only the owner restarts it).";
}

// Empty without a current ledger or when the ledger has no device outside the queue. Like the note
// above, it brings its own line feed.
std::string outsideSimulatorsNote(Date now) {
    const std::optional<SimLedger> ledger = SimLedger::current(now);
    if (!ledger) return "";
    std::string names;
    for (const SimLedger::Device& device : ledger->outside()) {
        if (!names.empty()) names += ", ";
        names += device.name;
    }
    if (names.empty()) return "";
    return "\nSimulators outside the queue: " + names +
           "; shut down the ones you booted when you are done (`xcrun simctl shutdown UDID`).";
}

}  // namespace

Result waitForCapacity(QueueKeeper& keeper, const Arguments& arguments) {
    // The default is filled in before the limits apply: a request for 600 seconds becomes 45, and
    // -5 becomes 0.
    const std::int64_t timeout =
        std::clamp<std::int64_t>(MCPServer::intArgument("timeout_seconds", arguments).value_or(defaultWait), 0,
                                 longestWait);
    const std::string label = MCPServer::textArgument("label", arguments).value_or("MCP wait");
    return {keeper.waitForCapacity(label, static_cast<double>(timeout)), false};
}

// One reading of the clock serves the tickets, their minutes and both notes, so they describe the
// same moment. The answer is a JSON list with up to two plain sentences after it, so a reader
// cannot parse the whole text as JSON when a note is present.
Result queueStatus(const Arguments&) {
    const Date now = Clock::now();
    const std::vector<QueueTicket> tickets = JobQueue::current(now);
    const std::int64_t waiting = JobQueue::waitingBehind(tickets);
    const std::optional<SimHealth> health = SimHealth::load();
    const std::optional<std::int32_t> me = Session::myAgent();
    Compact::List entries;
    for (const QueueTicket& ticket : tickets) entries.emplace_back(queueEntry(ticket, waiting, me, health, now));
    return {Compact::json(entries) + simulatorServiceNote(health, now) + outsideSimulatorsNote(now), false};
}

// Checks the arguments, then leaves the decision and the stop itself to AIProcessControl, which
// also receives the asking agent and the reason. A missing pid or reason ends the call before
// that.
Result killAIProcess(const Arguments& arguments) {
    const std::optional<std::int64_t> pid = MCPServer::intArgument("pid", arguments);
    if (!pid) return {"pid is required", true};
    const std::string reason = MCPServer::textArgument("reason", arguments).value_or("");
    // A reason made of blanks counts as missing. The trimmed text serves this test alone; the
    // reason is passed on as it was given.
    if (TextFile::trimmed(reason).empty()) return {"reason is required", true};
    // No process has a number beyond 32 bits.
    if (*pid < std::numeric_limits<std::int32_t>::min() || *pid > std::numeric_limits<std::int32_t>::max())
        return {"No process with pid " + std::to_string(*pid) + ".", true};
    const bool force = MCPServer::boolArgument("force", arguments).value_or(false);
    // Children are included unless the caller says otherwise, while force has to be asked for.
    const bool children = MCPServer::boolArgument("include_children", arguments).value_or(true);
    // Only agents call the tool server: one whose session is not found still asks as an
    // agent, never with the owner's rights.
    const std::int32_t agent = Session::myAgent().value_or(AIProcessControl::unknownAgent);
    // The range check above keeps this cast from changing the number: 4294967297 would otherwise
    // turn into pid 1.
    const StopResult result = AIProcessControl::stop(static_cast<std::int32_t>(*pid), force, children, reason, agent,
                                                     VantorConfig::load());
    return {result.message, !result.ok};
}

}  // namespace MCPTools
