#pragma once
// A queue whose one slot a running command job of this test process holds, so that
// whoever asks next has to wait.

#include "VantorCore/Queue/QueueTickets.hpp"
#include "tavvan/StatusFixture.hpp"

namespace tavvantest {

inline void busyQueue() {
    queuetest::freshQueue();
    freshStatus(1);
    QueueTicket busy = queuetest::running("busy", 0);
    busy.created = busy.seen = Clock::now();
    busy.started = busy.created;
    busy.runsCommand = true;
    queuetest::storeTickets({busy});
}

}  // namespace tavvantest
