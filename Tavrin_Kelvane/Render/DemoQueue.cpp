/*
 * Makes sample queue tickets, history records, simulator states and a lost job. Times are computed
 * from the reference passed in, so equal references give equal ages. The ticket function is the
 * base: the lists call it, the history is derived from the first list, and the lost job starts as
 * an ordinary running ticket that is then altered.
 */
#include "Tavrin_Kelvane/Render/DemoQueue.hpp"

#include "Tavrin_Kelvane/Render/DemoQueueRecords.hpp"

#include <chrono>
#include <optional>

namespace Render::DemoQueue {

// The id doubles as the folder name under /Users/x/. A running ticket starts the moment it is
// created: age 240 puts both dates 240 seconds before the reference. In any other state the start
// stays absent, so a waiting ticket of age 180 has only its creation date.
QueueTicket ticket(const std::string& id, const std::string& label, QueueTicket::State state, int age, Date reference) {
    const Date created = reference - std::chrono::seconds(age);
    const std::optional<Date> started = state == QueueTicket::State::running ? std::optional<Date>(created) : std::nullopt;
    return QueueTicket(id, 1, std::nullopt, label, "/Users/x/" + id, state, created, started, std::nullopt, false,
                       false, reference, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

std::vector<QueueTicket> tickets(Date reference) {
    using State = QueueTicket::State;
    return {
        ticket("Quorvin", "xcodebuild test", State::running, 240, reference),
        ticket("Cantelo", "xcodebuild archive", State::waiting, 180, reference),
        ticket("Dunmarsh-Analytics", "pytest", State::waiting, 60, reference),
    };
}

std::vector<QueueTicket> moreTickets(Date reference) {
    std::vector<QueueTicket> more;
    // The ages run 50, 40, 30, 20, 10, below the 60 of the last ticket in tickets(), so this list
    // can follow that one and stay oldest first.
    int age = 50;
    for (const char* id : {"Ferrowen", "Galdrin", "Hesk", "Ivolt", "tavrin-app"}) {
        more.push_back(ticket(id, "xcodebuild build", QueueTicket::State::waiting, age, reference));
        age -= 10;
    }
    return more;
}

std::vector<QueueRecord> sampleHistory(Date reference) {
    const std::vector<QueueTicket> three = tickets(reference);
    std::vector<QueueRecord> history;
    // One record per ticket, in the same order; the index goes along with the ticket.
    for (int i = 0; i < static_cast<int>(three.size()); ++i)
        history.push_back(demoQueueRecord(i, three[static_cast<std::size_t>(i)], reference));
    return history;
}

// Works on its own copy, so the caller's record stays as it was. Only the five fields set here
// change; the rest, such as the other dates, is kept from the given record.
QueueRecord endedOtherwise(QueueRecord record, const std::string& id, const std::string& label,
                           QueueRecord::Result result, std::int32_t status, int endedAgo, Date reference) {
    record.id = id;
    record.label = label;
    record.result = result;
    record.status = status;
    record.ended = reference - std::chrono::seconds(endedAgo);
    return record;
}

SimHealth simulatorsDown(Date reference) {
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    // Down for 540 seconds, or 9 minutes, and last checked 40 seconds ago, so the check falls
    // after the failure began.
    health.since = reference - std::chrono::seconds(540);
    health.checked = reference - std::chrono::seconds(40);
    health.misses = 3;
    return health;
}

std::vector<SimLedger::Device> simulators(Date reference) {
    return {
        SimLedger::Device("1", "iPhone Duo", true, std::nullopt, reference, reference, false, 3400000000ULL),
        SimLedger::Device("2", "Vantor tour-eloquent-orvane-5a1b2c", true, std::nullopt, reference, reference, true,
                          2100000000ULL),
        SimLedger::Device("3", "iPhone 18 Pro", false, std::nullopt, reference, reference, false, 1800000000ULL),
    };
}

QueueTicket lostJob(Date reference) {
    QueueTicket lost = ticket("lost", "pytest -x", QueueTicket::State::running, 500, reference);
    // Replaces the folder derived from the id, which would be /Users/x/lost.
    lost.folder = "/Users/x/Dunmarsh-Analytics";
    lost.runner = "air";
    lost.runnerName = "MacBook Air";
    // The ticket's own state stays running; only the remote state says that the job is lost.
    lost.remoteState = RemoteState::lost;
    return lost;
}

}  // namespace Render::DemoQueue
