/*
 * Compares each published queue with what has already been told, posts when a condition begins and
 * withdraws when it ends. The simulator stall is handled first and on its own flag. Silent-job
 * notices wait until a single listing of the notices still shown has been answered or given up,
 * and then follow silentToldIDs_. Posting sends a local notification and a push; withdrawing takes
 * back only the local one.
 */
#include "Tavrin_Kelvane/Notices/QueueNotices.hpp"

#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include "Tavrin_Kelvane/Notices/QueueNoticeTexts.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <algorithm>

namespace {

// Ticket "42" becomes "queue-silent-42". adoptDelivered cuts the same prefix off again, so the two
// must agree.
std::string silentIdentifier(const std::string& ticketID) {
    return std::string(QueueNoticeTexts::silentPrefix) + ticketID;
}

// A paired device wants queue pushes unless it said no.
bool wantsQueue(const RemotePushRegistration& device) { return device.queue.value_or(true); }

}  // namespace

QueueNotices::QueueNotices(Hooks hooks) : hooks_(std::move(hooks)) {}

void QueueNotices::push(PushNotifier::Builder builder) const {
    hooks_.pushes.send(std::string(QueueNoticeTexts::pushKind), std::nullopt, wantsQueue, builder);
}

void QueueNotices::postQueueNotices(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health) {
    const Date now = hooks_.now();
    // Comes before the early return below, so the stall notice does not wait for the listing.
    postSimulatorStall(queue, health, now);

    const std::int64_t behind = JobQueue::waitingBehind(queue);
    // Points into `queue` and is valid only during this call, which is why askDelivered copies the
    // ids it needs later.
    std::vector<const QueueTicket*> silent;
    for (const QueueTicket& ticket : queue) {
        if (isRunning(ticket) && ticket.silentSeconds) silent.push_back(&ticket);
    }
    const auto isSilent = [&](const std::string& id) {
        return std::any_of(silent.begin(), silent.end(), [&](const QueueTicket* t) { return t->id == id; });
    };

    // Asked once per run: the flag stays set even if no answer comes.
    if (!deliveredAsked_) askDelivered(behind, silent);
    if (!deliveredRead_) {
        // Until the notices still shown are known, no silent-job notice is posted or
        // withdrawn; a listing that will never be answered is not waited for.
        if (hooks_.listingMayAnswer()) return;
        // From here a late answer is ignored. Nothing was adopted, so jobs silent now are told
        // afresh under their usual identifiers.
        deliveredRead_ = true;
    }

    for (auto it = silentToldIDs_.begin(); it != silentToldIDs_.end();) {
        if (behind > 0 && isSilent(*it)) {
            ++it;
            continue;
        }
        // The identifier is built from the element, so this must precede the erase. Forgetting the
        // id also means that a job falling silent again later gets a new notice.
        hooks_.remove(silentIdentifier(*it));
        it = silentToldIDs_.erase(it);
    }

    // With nobody waiting, the loop above has already withdrawn every told notice, and nothing new
    // is due.
    if (behind < 1) return;
    for (const QueueTicket* ticket : silent) {
        // The insert both tests and records. A job already told is skipped, so a notice posted at
        // 12 minutes keeps saying 12 while the silence goes on.
        if (!silentToldIDs_.insert(ticket->id).second) continue;
        const std::string name = QueueTexts::jobName(*ticket);
        const std::int64_t minutes = ticket->silentMinutes().value_or(0);
        const QueueNoticeTexts::Local local = QueueNoticeTexts::silentJob(name, minutes, behind);
        hooks_.post(local.title, local.body, silentIdentifier(ticket->id));
        push([this, name, minutes, behind](AppLanguage language) {
            return QueueNoticeTexts::silentJobPush(language, hooks_.macName(), name, minutes, behind);
        });
    }
}

void QueueNotices::postSimulatorStall(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health,
                                      Date now) {
    if (health && health->believedDown(now)) {
        // If 2 jobs are stalled when the notice goes out and 5 later, the text keeps saying 2. A
        // drop to 0 during the outage leaves the notice up as well; only the branch below
        // withdraws it.
        const auto stalled = std::count_if(queue.begin(), queue.end(), [&](const QueueTicket& ticket) {
            return JobQueue::waitsForSimulators(ticket, health, now);
        });
        // Once per outage, even when the stalled jobs come and go meanwhile.
        if (stalled == 0 || simulatorNoticeOut_) return;
        simulatorNoticeOut_ = true;
        const QueueNoticeTexts::Local local = QueueNoticeTexts::simulatorStall(stalled);
        hooks_.post(local.title, local.body, std::string(QueueNoticeTexts::simulatorsIdentifier));
        push([this, stalled](AppLanguage language) {
            return QueueNoticeTexts::simulatorStallPush(language, hooks_.macName(), stalled);
        });
    } else if (simulatorNoticeOut_) {
        // Reached when the service is no longer believed down or its health is unknown. Clearing
        // the flag lets the next outage be told again.
        simulatorNoticeOut_ = false;
        hooks_.remove(std::string(QueueNoticeTexts::simulatorsIdentifier));
    }
}

void QueueNotices::askDelivered(std::int64_t behind, const std::vector<const QueueTicket*>& silent) {
    deliveredAsked_ = true;
    // What this call knew: a notice still shown is valid when its job is silent here with
    // jobs waiting behind it.
    std::set<std::string> stillValid;
    // With nobody waiting the set stays empty, and every listed notice is withdrawn when the
    // answer arrives.
    if (behind > 0) {
        for (const QueueTicket* ticket : silent) stillValid.insert(ticket->id);
    }
    std::weak_ptr<QueueNotices*> self = self_;
    hooks_.list(std::string(QueueNoticeTexts::silentPrefix),
                [self, stillValid](const std::vector<std::string>& identifiers) {
                    if (const std::shared_ptr<QueueNotices*> alive = self.lock())
                        (*alive)->adoptDelivered(identifiers, stillValid);
                });
}

void QueueNotices::adoptDelivered(const std::vector<std::string>& identifiers,
                                  const std::set<std::string>& stillValid) {
    if (deliveredRead_) return;  // given up on already
    for (const std::string& identifier : identifiers) {
        // Relies on the listing returning only identifiers that begin with the prefix; substr
        // throws on a string shorter than it.
        const std::string id = identifier.substr(QueueNoticeTexts::silentPrefix.size());
        // Validity is judged by the queue as it was when the listing was asked. An adopted id
        // whose job has since recovered is withdrawn at the next postQueueNotices.
        if (stillValid.count(id)) silentToldIDs_.insert(id);
        else hooks_.remove(identifier);
    }
    // Opens the gate for silent-job notices; the first new ones go out with the next published
    // queue, not from here.
    deliveredRead_ = true;
}
