#pragma once
// The small demonstration queue of the pictures: a running test and two waiting jobs,
// dated back from the run's reference time.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <vector>

namespace Render {

// "Quorvin" running for 240 s, "Cantelo" and "Dunmarsh-Analytics" waiting 180 s and 60 s.
std::vector<QueueTicket> demoQueueTickets(Date reference);

}  // namespace Render
