// A paired device's actions on the queue: stop a running job, start a waiting one now,
// remove or move a waiting one, shut a simulator down. Each looks the job up again and
// says whether the queue operation acted.

#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <algorithm>

namespace RemoteServices {

namespace {

constexpr double stopGrace = 3;

RemoteResult notWaiting() {
    return result(false, "This job is no longer waiting", "Эта задача уже не ждёт", "המשימה כבר לא ממתינה");
}

RemoteResult noSimulator() {
    return result(false, "This simulator is no longer running", "Этот симулятор уже не запущен", "הסימולטור כבר לא פועל");
}

}  // namespace

// The job's present state and the now flag pick the operation: a running job is stopped, a waiting
// one is started with now set and removed without it. The tickets are a snapshot, so each
// operation's own result is checked too, and a false one gives the same answer as an unknown id.
RemoteResult queueAction(const RemoteQueueAction& request) {
    const Date now = Clock::now();
    const std::vector<QueueTicket> tickets = JobQueue::current(now);
    auto ticket = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) { return t.id == request.id; });
    if (ticket == tickets.end()) return notWaiting();
    if (ticket->state == QueueTicket::State::running) {
        // The flag is tested before the stop. If a job began by itself after the device asked to
        // start it, the request is refused and the job goes on running.
        if (request.now || !JobQueue::stop(request.id, stopGrace, now)) return notWaiting();
        return result(true, "Stopped", "Остановлена", "הופסקה");
    }
    if (request.now) {
        if (!JobQueue::runNow(request.id)) return notWaiting();
        return result(true, "Starting now", "Запускается", "מופעלת עכשיו");
    }
    if (!JobQueue::remove(request.id)) return notWaiting();
    return result(true, "Removed from the queue", "Убрана из очереди", "הוסרה מהתור");
}

// Matches the exact lower-case words; "First" or an empty string gives no move.
std::optional<JobQueue::Move> moveNamed(const std::string& to) {
    if (to == "first") return JobQueue::Move::first;
    if (to == "up") return JobQueue::Move::up;
    if (to == "down") return JobQueue::Move::down;
    if (to == "last") return JobQueue::Move::last;
    return std::nullopt;
}

// No lookup comes first: JobQueue::move reports by its result whether the job could be moved.
RemoteResult queueMove(const std::string& id, JobQueue::Move move) {
    if (!JobQueue::move(id, move)) return notWaiting();
    return result(true, "Moved in the queue", "Место в очереди изменено", "המקום בתור שונה");
}

// An absent request, a ledger that does not load and a device the ledger does not list all get the
// same answer. Only a udid found in the ledger reaches the shutdown.
RemoteResult shutDownSimulator(const std::optional<RemoteSimulatorShutdown>& request) {
    if (!request) return noSimulator();
    const std::optional<SimLedger> ledger = SimLedger::load();
    if (!ledger) return noSimulator();
    // Points into the ledger loaded above, not into live state, so the device's name can still be
    // read for the log after the shutdown.
    auto device = ledger->devices.find(request->udid);
    if (device == ledger->devices.end()) return noSimulator();
    if (!SimLedger::shutDown(request->udid))
        return result(false, "The simulator did not shut down", "Симулятор не выключился", "הסימולטור לא כבה");
    VantorStore::log({Clock::now(), "owner", "simulator_shutdown", 0, device->second.name, "iPhone"});
    return result(true, "Simulator shut down", "Симулятор выключен", "הסימולטור כובה");
}

}  // namespace RemoteServices
