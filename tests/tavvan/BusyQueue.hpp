#pragma once
// Queue fixtures of the tool's tests: a running command job of this test process, the
// tickets as stored, and a queue whose one slot such a job holds, so that whoever asks
// next has to wait.

#include "VantorCore/Queue/QueueTickets.hpp"
#include "tavvan/StatusFixture.hpp"

namespace tavvantest {

// A `run` job of this test process, running since now.
inline QueueTicket runningJob(const std::string& id) {
    QueueTicket ticket = queuetest::running(id, 0);
    ticket.created = ticket.seen = Clock::now();
    ticket.started = ticket.created;
    ticket.runsCommand = true;
    return ticket;
}

// queue.json's tickets as they are, read under the queue lock.
inline std::vector<QueueTicket> storedTickets() {
    std::vector<QueueTicket> tickets;
    JobQueue::change([&](std::vector<QueueTicket>& list) { tickets = list; });
    return tickets;
}

inline void busyQueue() {
    queuetest::freshQueue();
    freshStatus(1);
    queuetest::storeTickets({runningJob("busy")});
}

}  // namespace tavvantest
