/*
 * Brings the links of the paired Macs up for a short look, then writes what the peers report to a
 * file and drops the links again. `peekIfDue` passes its gates, counts itself as one watcher of
 * the list and leaves the rest to a delayed callback, which writes the `summary` and gives the
 * watcher count back. Two variables shared by the calls, with no lock, keep looks from overlapping
 * and space them out, so calls and callback belong on one thread.
 */
#include "Tavrin_Kelvane/Macs/MacsPeek.hpp"

#include "VantorCore/Readings/Battery.hpp"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace MacsPeek {
namespace {

// The look that runs, and when the last one started: the distant past at launch.
bool peeking = false;
std::optional<Date> lastPeek;

// The machine's own battery powers it (none: mains).
bool runsOnBattery() {
    const std::optional<SensorReport::Battery> battery = Sensors::battery();
    return battery && !battery->onAC;
}

}  // namespace

Surroundings Surroundings::system() {
    Surroundings s;
    s.onBattery = runsOnBattery;
    s.later = [](double seconds, std::function<void()> work) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), std::move(work));
    };
    return s;
}

MacsBeacon::State summary(const std::vector<MyMacs::Peer>& peers, Date at) {
    MacsBeacon::State state;
    state.at = at;
    for (const MyMacs::Peer& peer : peers) {
        MacsBeacon::Mac mac;
        mac.id = peer->id();
        mac.name = peer->paired().macName;
        const std::optional<RemoteStatus>& status = peer->status();
        // A Mac that fails this test still gets an entry with its id and name; the other fields
        // keep their defaults.
        if (peer->state().kind == Remote::MacPeer::State::Kind::connected && status) {
            mac.reachable = true;
            mac.level = status->level;
            mac.reasons = status->reasonsEn ? *status->reasonsEn : status->reasons;
            mac.reasonsRu = status->reasonsRu;
            mac.reasonsHe = status->reasonsHe;
            mac.aiTasks = static_cast<std::int64_t>(status->aiTasks.size());
            mac.queueRunning = status->queueRunning;
            mac.queueWaiting = status->queueWaiting;
        }
        state.macs.push_back(std::move(mac));
    }
    return state;
}

void peekIfDue(MyMacs& macs, const Surroundings& surroundings) {
    if (peeking) return;
    const Date now = surroundings.now();
    // The gap counts from the start of the last look, not its end. A call turned away by a gate
    // below leaves `lastPeek` as it was, so the next call need not wait.
    if (lastPeek && Clock::secondsBetween(*lastPeek, now) < MacsBeacon::askEvery) return;
    if (macs.peers().empty()) return;
    if (surroundings.onBattery && surroundings.onBattery()) return;
    peeking = true;
    lastPeek = now;
    macs.startWatching();
    // The list may be destroyed during the wait, so it is held weakly, and the surroundings are
    // copied. `peeking` is cleared before the list is checked, or a vanished list would block
    // every later look.
    surroundings.later(lookSeconds, [list = QPointer<MyMacs>(&macs), surroundings] {
        peeking = false;
        if (!list) return;
        // Must come before `stopWatching`: the summary counts only connected peers as reachable.
        MacsBeacon::write(summary(list->peers(), surroundings.now()), surroundings.file);
        list->stopWatching();
    });
}

void peekIfDue() { peekIfDue(MyMacs::shared(), Surroundings::system()); }

}  // namespace MacsPeek
