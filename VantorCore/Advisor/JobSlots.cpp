/*
 * Counts the tickets that are running and carry no runner, by one linear scan.
 */
#include "VantorCore/Advisor/JobSlots.hpp"

#include "VantorCore/Queue/QueueTicket.hpp"

int jobsRunningHere(const std::vector<QueueTicket>& tickets) {
    int count = 0;
    for (const QueueTicket& t : tickets) {
        if (t.state == QueueTicket::State::running && !t.runner) ++count;
    }
    return count;
}
