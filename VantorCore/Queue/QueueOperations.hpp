#pragma once
// How holders, the owner and the remote-runner machinery change the queue apart from
// admission: joining, keeping and handing a turn, reporting, finishing, the owner's
// reordering, run-now and removal. Every locked operation is one change of the queue,
// written back also when it found nothing to do.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace JobQueue {

// Adds a waiting ticket, or gives the agent's waiting place to this holder when
// `reuseAgentPlace` is set; answers the ticket's id. The label is cut to its first
// labelLength grapheme clusters, whoever gives it. Sweeps first. Throws QueueError
// when the queue could not be written, since no step would ever find the ticket.
std::string join(std::int32_t holder, std::optional<std::int32_t> agent, const std::string& label,
                 const std::string& folder, bool reuseAgentPlace, bool runsCommand,
                 const std::optional<std::string>& guest, bool remoteOK,
                 const std::optional<std::vector<std::string>>& needs, bool preferRemote, Date now);

// Grants the turn to a waiting ticket without an admission pass.
void start(const std::string& id, double lease, Date now);
// A running ticket's lease is renewed from `now`; false when there is no such ticket.
bool extend(const std::string& id, double lease, Date now);
// As extend, for the agent's first running ticket with this label; false at once,
// without touching the queue, when there is no agent.
bool renew(const std::string& label, std::optional<std::int32_t> agent, double lease, Date now);
// The turn passes to another process.
void hand(const std::string& id, std::int32_t holder);
// Puts a ticket back in line; what it tried remotely is kept.
void requeue(const std::string& id);
void report(const std::string& id, std::optional<std::int64_t> silentSeconds, std::optional<std::int64_t> limitSeconds);
void markLoadSeen(const std::string& id);
void notePeak(const std::string& id, const JobLoad& reading);
void markSimulator(const std::string& id);
void setRemotePaused(const std::string& id, const std::optional<std::string>& reason);
void setRemotePaused(std::int32_t holder, const std::optional<std::string>& reason);
void setRemoteState(const std::string& id, RemoteState state);
// Records how the job ended and removes its ticket; an unknown id records nothing.
void finish(const std::string& id, std::optional<std::int32_t> status, bool timedOut,
            std::optional<QueueRecord::Result> stopped, Date now, const std::optional<JobLoad>& endLoad);

// The owner's move of a ticket of the line; true when the order changed.
bool reorder(std::vector<QueueTicket>& tickets, const std::string& id, Move move);
bool canMove(const std::vector<QueueTicket>& tickets, const std::string& id, Move move);
bool move(const std::string& id, Move move);
// Starts a waiting ticket at once; false when no waiting ticket has this id.
bool runNow(const std::string& id);
// The owner stops a running job: its ticket leaves the queue with a `removed` record and,
// when it ran a command, the holder's process tree gets TERM (deepest first) and CONT at
// once and KILL `grace` seconds later, each only while it is still the process it was.
// A holder that is no longer the process that joined, or belongs to another user, is not
// signalled. False when no running ticket has this id.
bool stop(const std::string& id, double grace, Date now);
// Takes the ticket out of the queue; false when no ticket still in it has this id.
bool remove(const std::string& id);

// The holders of running tickets (here or remote) of this machine's own work.
std::set<std::int32_t> turnHolders(const std::vector<QueueTicket>& tickets, const std::set<std::int32_t>& guests);
// Some ticket of this machine's own work is in the queue, waiting or running.
bool ownWorkBusy(const std::vector<QueueTicket>& tickets, const std::set<std::int32_t>& guests);
// The tickets waiting and not cancelled.
std::int64_t waitingBehind(const std::vector<QueueTicket>& tickets);

}  // namespace JobQueue
