#pragma once
// The demonstration queue the queue pictures are drawn over, built in code and dated back
// from the run's reference time: three jobs (one running, two waiting), five more for a
// long queue, the finished jobs made from the three, and a simulator service that stopped
// answering. Every call builds fresh values, so no picture's changes reach another's.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"

#include <string>
#include <vector>

namespace Render::DemoQueue {

// A ticket of the demonstration queue: held by process 1, in "/Users/x/<id>", made `age`
// seconds before `reference` (and started then when it runs), seen at `reference`.
QueueTicket ticket(const std::string& id, const std::string& label, QueueTicket::State state, int age, Date reference);

// "Quorvin" running for 240 s, "Cantelo" and "Dunmarsh-Analytics" waiting for 180 and 60 s.
std::vector<QueueTicket> tickets(Date reference);
// The five tickets a long queue adds after the three, the newest last.
std::vector<QueueTicket> moreTickets(Date reference);
// The three tickets' finished jobs, in their order.
std::vector<QueueRecord> sampleHistory(Date reference);

// A copy of `record` that ended `endedAgo` seconds before `reference` in another way.
QueueRecord endedOtherwise(QueueRecord record, const std::string& id, const std::string& label,
                           QueueRecord::Result result, std::int32_t status, int endedAgo, Date reference);

// The simulator service judged not answering for 9 minutes, last checked 40 s ago.
SimHealth simulatorsDown(Date reference);

// Three simulators: one booted by an agent outside any job, one a job booted, one the
// owner's own.
std::vector<SimLedger::Device> simulators(Date reference);
// A job sent to "MacBook Air" that the other Mac lost, running for 500 s.
QueueTicket lostJob(Date reference);

}  // namespace Render::DemoQueue
