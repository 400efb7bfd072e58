/*
 * Builds three fixed tickets whose times are all counted back from one reference time, so their
 * ages do not depend on when the pictures are drawn.
 */
#include "Tavrin_Kelvane/Render/DemoTickets.hpp"

#include <chrono>

namespace Render {

namespace demoTickets {
namespace {

QueueTicket ticket(const std::string& id, const std::string& label, QueueTicket::State state, int age,
                   Date reference) {
    QueueTicket t;
    t.id = id;
    t.holder = 1;
    t.label = label;
    t.folder = "/Users/x/" + id;
    t.state = state;
    t.created = reference - std::chrono::seconds(age);
    // A running ticket starts the moment it is created, so Quorvin has 240 s of running and no
    // wait; a waiting one keeps the start a new ticket has.
    if (state == QueueTicket::State::running) t.started = t.created;
    t.seen = reference;
    return t;
}

}  // namespace
}  // namespace demoTickets

std::vector<QueueTicket> demoQueueTickets(Date reference) {
    using demoTickets::ticket;
    using State = QueueTicket::State;
    return {ticket("Quorvin", "xcodebuild test", State::running, 240, reference),
            ticket("Cantelo", "xcodebuild archive", State::waiting, 180, reference),
            ticket("Dunmarsh-Analytics", "pytest", State::waiting, 60, reference)};
}

}  // namespace Render
