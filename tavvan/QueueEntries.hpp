#pragma once
// The members a queue ticket shows in both the `queue --json` answer and the tool
// server's queue_status: its state and label, and the optional details (silence, limit,
// runner, remote state, guest, simulator needs, why it waits).

#include "Platform/Clock.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <optional>
#include <string>

namespace tavvan {

// "running" when the ticket runs, else "waiting".
const char* stateWord(const QueueTicket& ticket);

// When the ticket's time in its state began: its start, or its creation while it waits.
Date since(const QueueTicket& ticket);

// The name of the Mac the ticket runs or is to run on: its runner's name, else its runner.
std::optional<std::string> runnerOf(const QueueTicket& ticket);

// "state", "label" and "project".
Compact::Table ticketBasics(const QueueTicket& ticket);

// Adds the optional details the ticket has to `object`.
void addTicketDetails(Compact::Table& object, const QueueTicket& ticket, const std::optional<SimHealth>& health,
                      Date now);

}  // namespace tavvan
