/*
 * Turns a queue ticket into the words and table members that its readers are shown. The small
 * functions settle the state word, the starting time and the runner's name in one place, and the
 * table builders draw on them. An optional detail becomes a key only when it applies, so a missing
 * key is an answer too.
 */
#include "tavvan/QueueEntries.hpp"

#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/WaitReason.hpp"

#include <string>

namespace tavvan {

const char* stateWord(const QueueTicket& ticket) { return isRunning(ticket) ? "running" : "waiting"; }

Date since(const QueueTicket& ticket) { return ticket.started.value_or(ticket.created); }

std::optional<std::string> runnerOf(const QueueTicket& ticket) {
    return ticket.runnerName ? ticket.runnerName : ticket.runner;
}

Compact::Table ticketBasics(const QueueTicket& ticket) {
    return {{"state", stateWord(ticket)}, {"label", ticket.label}, {"project", ticket.project()}};
}

void addTicketDetails(Compact::Table& object, const QueueTicket& ticket, const std::optional<SimHealth>& health,
                      Date now) {
    if (auto silent = ticket.silentMinutes()) object["silent_minutes"] = *silent;
    if (ticket.limitSeconds) object["limit_minutes"] = *ticket.limitSeconds / 60;
    if (auto runner = runnerOf(ticket)) object["runner"] = *runner;
    if (ticket.remoteState) object["remote_state"] = rawValue(*ticket.remoteState);
    if (ticket.remotePaused) object["remote_paused"] = *ticket.remotePaused;
    // Written only when true: a ticket with no answer and one that says false look alike.
    if (ticket.remoteOK.value_or(false)) object["remote_ok"] = true;
    if (ticket.guest) object["guest"] = *ticket.guest;
    if (ticket.needsSimulator()) object["needs_simulator"] = true;
    // Tested apart from the stored reason below, so one ticket can carry both keys.
    if (JobQueue::waitsForSimulators(ticket, health, now)) object["waiting_for"] = "simulators";
    if (isWaiting(ticket) && ticket.waitReason)
        object["waiting_why"] = WaitReason::english(*ticket.waitReason, ticket.waitCount);
}

}  // namespace tavvan
