// queue: who waits and who runs in the shared job queue, and the simulators agents
// booted outside it. It only reads.

#include "Platform/Clock.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/WaitReason.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/QueueEntries.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavvan {

namespace {

// The JSON form of a ticket. "since" is a point in time in seconds since 1970, where ticketLine
// shows the minutes passed since that same point. Details the ticket lacks leave no key.
Compact::Table ticketObject(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now) {
    Compact::Table object = ticketBasics(ticket);
    object["id"] = ticket.id;
    object["since"] = Compact::truncated(Clock::secondsSince1970(since(ticket)));
    addTicketDetails(object, ticket, health, now);
    return object;
}

// Builds the line for people from left to right, adding a piece only where it applies, with
// project and label last. A job running 12 minutes, silent for 4, with two others waiting starts
// "running  12 min · silent 4 min · 2 waiting". `waiting` is one figure for the whole queue, not
// for this ticket.
std::string ticketLine(const QueueTicket& ticket, std::int64_t waiting, const std::optional<SimHealth>& health,
                       Date now) {
    std::string line = std::string(stateWord(ticket)) + "  " +
                       Compact::truncatedText(Clock::secondsBetween(since(ticket), now) / 60) + " min";
    if (auto silent = ticket.silentMinutes()) {
        line += " · silent " + std::to_string(*silent) + " min";
        if (waiting >= 1) line += " · " + std::to_string(waiting) + " waiting";
    }
    if (ticket.limitSeconds) line += " · limit " + QueueGuardSettings::spoken(static_cast<double>(*ticket.limitSeconds));
    const std::optional<std::string> runner = runnerOf(ticket);
    // The runner is named only while the ticket runs; the JSON form gives it in either state. A
    // waiting ticket that already has a runner fails this test and can still reach the branch
    // below.
    if (isRunning(ticket) && runner) {
        line += " @" + *runner;
        if (ticket.remoteState == RemoteState::lost) line += " · no link";
        if (ticket.remotePaused) line += " · paused (" + *ticket.remotePaused + ")";
    } else if (isWaiting(ticket) && ticket.remoteOK.value_or(false)) {
        line += " · may go to another Mac";
    }
    if (ticket.guest) {
        line += " · from " + *ticket.guest;
        // Repeated for guests because the pause above is reached only by a running ticket with a
        // runner.
        if (ticket.remotePaused) line += " · paused (" + *ticket.remotePaused + ")";
    }
    // Waiting for simulators takes the place of the stored reason here, so a line shows one cause
    // at most. addTicketDetails tests the two separately and can give both.
    if (JobQueue::waitsForSimulators(ticket, health, now)) {
        line += " · waits for simulators";
    } else if (isWaiting(ticket) && ticket.waitReason) {
        line += " · " + WaitReason::english(*ticket.waitReason, ticket.waitCount);
    }
    return line + "  " + ticket.project() + "  " + ticket.label;
}

// The simulators agents booted that no queue job accounts for, when there are any.
void printOutsideSimulators(Date now) {
    // Having no ledger and finding no device outside the queue look the same to the reader: no
    // line is printed.
    const std::optional<SimLedger> ledger = SimLedger::current(now);
    if (!ledger) return;
    std::string names;
    for (const SimLedger::Device& device : ledger->outside()) {
        if (!names.empty()) names += ", ";
        names += device.name;
    }
    if (!names.empty()) printLine("Simulators outside the queue: " + names);
}

}  // namespace

// One `now` serves the whole command, so every age and health test refers to the same moment.
int queueCommand(const CommandLine& line) {
    const Date now = Clock::now();
    const std::vector<QueueTicket> tickets = JobQueue::current(now);
    const std::int64_t waiting = JobQueue::waitingBehind(tickets);
    // The health record is loaded only when there are tickets; with an empty queue nothing below
    // reads it.
    const std::optional<SimHealth> health = tickets.empty() ? std::nullopt : SimHealth::load();

    // Programs get the list alone, an empty array for an empty queue. Returning here keeps the
    // simulator lines for people out of the JSON.
    if (line.hasFlag("--json")) {
        Compact::List list;
        for (const QueueTicket& ticket : tickets) list.emplace_back(ticketObject(ticket, health, now));
        printExact(Compact::json(list, false));
        return 0;
    }

    if (tickets.empty()) {
        printLine("Queue is empty.");
    } else {
        if (health && health->believedDown(now))
            printLine("The simulator service is not responding since " +
                      (health->since ? localTime(*health->since, "%H:%M") : std::string("?")) +
                      ": simulator jobs wait.");
        for (const QueueTicket& ticket : tickets) printLine(ticketLine(ticket, waiting, health, now));
    }
    // Also reached when the queue is empty, since simulators can run without any job.
    printOutsideSimulators(now);
    return 0;
}

}  // namespace tavvan
