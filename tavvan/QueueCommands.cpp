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

#include <optional>
#include <string>
#include <vector>

namespace tavvan {

namespace {

const char* stateWord(const QueueTicket& ticket) { return isRunning(ticket) ? "running" : "waiting"; }

// When the ticket's time in its state began: its start, or its creation while it waits.
Date since(const QueueTicket& ticket) { return ticket.started.value_or(ticket.created); }

std::optional<std::string> runnerOf(const QueueTicket& ticket) {
    return ticket.runnerName ? ticket.runnerName : ticket.runner;
}

Compact::Table ticketObject(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now) {
    Compact::Table object{
        {"id", ticket.id},
        {"state", stateWord(ticket)},
        {"label", ticket.label},
        {"project", ticket.project()},
        {"since", Compact::truncated(Clock::secondsSince1970(since(ticket)))},
    };
    if (auto silent = ticket.silentMinutes()) object["silent_minutes"] = *silent;
    if (ticket.limitSeconds) object["limit_minutes"] = *ticket.limitSeconds / 60;
    if (auto runner = runnerOf(ticket)) object["runner"] = *runner;
    if (ticket.remoteState) object["remote_state"] = rawValue(*ticket.remoteState);
    if (ticket.remotePaused) object["remote_paused"] = *ticket.remotePaused;
    if (ticket.remoteOK.value_or(false)) object["remote_ok"] = true;
    if (ticket.guest) object["guest"] = *ticket.guest;
    if (ticket.needsSimulator()) object["needs_simulator"] = true;
    if (JobQueue::waitsForSimulators(ticket, health, now)) object["waiting_for"] = "simulators";
    if (isWaiting(ticket) && ticket.waitReason)
        object["waiting_why"] = WaitReason::english(*ticket.waitReason, ticket.waitCount);
    return object;
}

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
    if (isRunning(ticket) && runner) {
        line += " @" + *runner;
        if (ticket.remoteState == RemoteState::lost) line += " · no link";
        if (ticket.remotePaused) line += " · paused (" + *ticket.remotePaused + ")";
    } else if (isWaiting(ticket) && ticket.remoteOK.value_or(false)) {
        line += " · may go to another Mac";
    }
    if (ticket.guest) {
        line += " · from " + *ticket.guest;
        if (ticket.remotePaused) line += " · paused (" + *ticket.remotePaused + ")";
    }
    if (JobQueue::waitsForSimulators(ticket, health, now)) {
        line += " · waits for simulators";
    } else if (isWaiting(ticket) && ticket.waitReason) {
        line += " · " + WaitReason::english(*ticket.waitReason, ticket.waitCount);
    }
    return line + "  " + ticket.project() + "  " + ticket.label;
}

// The simulators agents booted that no queue job accounts for, when there are any.
void printOutsideSimulators(Date now) {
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

int queueCommand(const CommandLine& line) {
    const Date now = Clock::now();
    const std::vector<QueueTicket> tickets = JobQueue::current(now);
    const std::int64_t waiting = JobQueue::waitingBehind(tickets);
    const std::optional<SimHealth> health = tickets.empty() ? std::nullopt : SimHealth::load();

    if (line.hasFlag("--json")) {
        Compact::List list;
        for (const QueueTicket& ticket : tickets) list.emplace_back(ticketObject(ticket, health, now));
        printLine(Compact::json(list, false));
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
    printOutsideSimulators(now);
    return 0;
}

}  // namespace tavvan
