/*
 * Turns one set of readings into a list of notices sorted by severity. A caller fills Inputs,
 * partly through take, which copies over the readings a snapshot holds. build then hands the same
 * Inputs to four helpers, for the queue, the machine, the network and work results, and each
 * appends to one shared Notices list. The final sort is stable, so the order of those calls and of
 * the checks inside them decides how notices of equal level are listed. Time windows and ages are
 * measured against the `now` passed in, so a run is repeatable with the same values.
 */
#include "VantorCore/Companion/NotchNotices.hpp"

#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <cmath>

namespace NotchNotices {

namespace {

using Kind = NotchNotice::Kind;
using Level = NotchNotice::Level;

constexpr std::int64_t gib = 1073741824;
constexpr std::int64_t mib = 1048576;

// Whole minutes from `since` to `now`, toward zero, never below 0.
std::int64_t minutesSince(Date since, Date now) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(Clock::secondsBetween(since, now) / 60.0));
}

// Ended within `span` seconds before `now`, and not after it.
bool recent(Date date, Date now, double span) {
    double age = Clock::secondsBetween(date, now);
    return age >= 0 && age < span;
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

class Notices {
public:
    // What number, number2, text and ref hold depends on the kind: a silent job carries silent
    // minutes and the count waiting behind, low disk carries free GiB. A reading that is unknown
    // stays nullopt rather than becoming 0.
    void add(Kind kind, Level level, std::string name = {}, std::optional<std::int64_t> number = std::nullopt,
             std::optional<std::int64_t> number2 = std::nullopt, std::string text = {}, std::string ref = {}) {
        list.emplace_back(kind, level, std::move(name), number, number2, std::move(text), std::move(ref));
    }
    std::vector<NotchNotice> list;
};

void queueNotices(const Inputs& in, Date now, Notices& out) {
    // Counted once over all tickets, so every silent job's notice carries the same number.
    const std::int64_t behind = JobQueue::waitingBehind(in.tickets);
    for (const auto& t : in.tickets) {
        if (t.state != QueueTicket::State::running) continue;
        // Whole minutes, so 150 silent seconds give 2. This check and the next are independent: a
        // running job that is both silent and lost gives two notices.
        if (t.silentSeconds)
            out.add(Kind::jobSilent, Level::warning, t.label, *t.silentSeconds / 60, behind, {}, t.id);
        if (t.remoteState == RemoteState::lost)
            out.add(Kind::jobLost, Level::warning, t.label, std::nullopt, std::nullopt, t.runnerName.value_or(""),
                    t.id);
    }
    if (in.simulatorsDown) {
        // Counts only waiting tickets that list "simulator" among their needs. The notice is made
        // even when the count is 0.
        auto needing = std::count_if(in.tickets.begin(), in.tickets.end(), [](const QueueTicket& t) {
            return t.state == QueueTicket::State::waiting && t.needs && contains(*t.needs, "simulator");
        });
        out.add(Kind::simulatorsDown, Level::warning, {}, static_cast<std::int64_t>(needing));
    }
    for (const auto& r : in.history) {
        using R = QueueRecord::Result;
        bool bad = r.result == R::failed || r.result == R::timedOut || r.result == R::stoppedSilent ||
                   r.result == R::simulatorDown;
        // The window is half open: a job that ended 899 seconds ago is still reported, one that
        // ended 900 seconds ago is not, and neither is one with an end date after `now`.
        if (!bad || !recent(r.ended, now, failedFor)) continue;
        std::optional<std::int64_t> status;
        if (r.status) status = *r.status;
        out.add(Kind::jobFailed, Level::warning, r.label, status, std::nullopt, std::string(rawValue(r.result)), r.id);
    }
}

void machineNotices(const Inputs& in, Date now, Notices& out) {
    // Relies on LoadLevel being ordered by severity, so that `>=` covers both overloaded and
    // critical.
    if (in.level && *in.level >= LoadLevel::overloaded)
        out.add(Kind::overloaded, *in.level == LoadLevel::critical ? Level::critical : Level::warning, {},
                std::nullopt, std::nullopt, Text::joined(in.reasons, ", "));
    for (const auto& p : in.paused)
        out.add(Kind::aiPaused, Level::warning, p.name, minutesSince(p.since, now), std::nullopt, {},
                std::to_string(p.root));
    // Slowing is mentioned only when nothing is paused; otherwise the aiPaused notices stand in
    // its place.
    if (in.slowing && in.paused.empty()) out.add(Kind::aiSlowed, Level::info);
    for (const auto& s : in.suggestions) {
        if (s.status != "pending") continue;
        std::vector<std::string> left;
        // Keeps the items not yet decided on. With items A, B and C, A in quit and B in kept, the
        // notice names "C" with the number 1; once each item is in one of the two lists the
        // proposal gives no notice.
        for (const auto& item : s.items)
            if (!contains(s.quit, item.name) && !contains(s.kept, item.name)) left.push_back(item.name);
        if (left.empty()) continue;
        out.add(Kind::quitProposal, Level::warning, Text::joined(left, ", "), static_cast<std::int64_t>(left.size()),
                std::nullopt, s.source, s.id);
    }
    // Strictly below the limit: with the default of 15, exactly 16106127360 free bytes give no
    // notice.
    if (in.freeBytes && *in.freeBytes < in.lowDiskGB * gib) {
        // Rounds down for negative values too, where plain integer division would round toward
        // zero: 4.9 GiB gives 4, and -1 byte gives -1 instead of 0.
        std::int64_t whole = *in.freeBytes >= 0 ? *in.freeBytes / gib : -((-*in.freeBytes + gib - 1) / gib);
        // The 5 GiB bound does not follow lowDiskGB, so with a limit of 5 or less each low disk
        // notice is critical.
        out.add(Kind::lowDisk, *in.freeBytes < 5 * gib ? Level::critical : Level::warning, {}, whole);
    }
    if (in.ups && in.ups->onBattery) {
        std::optional<std::int64_t> left;
        if (in.ups->minutesLeft) left = *in.ups->minutesLeft;
        out.add(Kind::upsOnBattery, Level::critical, in.ups->name, in.ups->percent, left);
    }
    // Both bounds are inclusive: 21 percent gives nothing, 20 a warning and 10 a critical notice.
    // Being on AC or charging is enough to suppress it.
    if (const auto& b = in.battery; b && b->percent <= 20 && !b->onAC && !b->charging) {
        std::optional<std::int64_t> left;
        if (b->minutesLeft) left = *b->minutesLeft;
        out.add(Kind::batteryLow, b->percent <= 10 ? Level::critical : Level::warning, {}, b->percent, left);
    }
    // A device whose lowest() has no value is passed over, not treated as empty.
    for (const auto& d : in.devices)
        if (auto lowest = d.lowest(); lowest && *lowest <= 10)
            out.add(Kind::deviceLow, Level::info, d.name, *lowest, std::nullopt, d.kind);
    for (const auto& v : in.disks) {
        // A disk without a verdict is skipped just like a good one. Of the remaining levels, fail
        // is critical and anything else is a warning.
        if (!v.level || *v.level == DiskLevel::ok) continue;
        out.add(Kind::diskHealth, *v.level == DiskLevel::fail ? Level::critical : Level::warning, v.name,
                std::nullopt, std::nullopt, v.reason ? std::string(rawValue(*v.reason)) : std::string(), v.id);
    }
    bool hotCPU = in.cpuMaxCelsius && *in.cpuMaxCelsius >= 95.0;
    // An absent thermalState compares unequal to both words, so it never counts as hot.
    bool hotState = in.thermalState == "serious" || in.thermalState == "critical";
    // Either sign is enough, but only the thermal state can make the notice critical: 97 degrees
    // without a "critical" state stays a warning.
    if (hotCPU || hotState) {
        std::optional<std::int64_t> degrees;
        // Rounded only for display, after the unrounded value was tested: 94.6 alone gives no
        // notice, but together with "serious" it is shown as 95. Without a CPU reading the number
        // stays empty.
        if (in.cpuMaxCelsius) degrees = static_cast<std::int64_t>(std::llround(*in.cpuMaxCelsius));
        out.add(Kind::hot, in.thermalState == "critical" ? Level::critical : Level::warning, {}, degrees);
    }
    for (const auto& u : in.updates) out.add(Kind::update, Level::info, u.name, std::nullopt, std::nullopt, u.version);
}

void guardNotices(const NetGuardStatus& g, Date now, Notices& out) {
    // A full outage takes the place of the backup link notice. The pause check further down is
    // separate and can add its notice in either case.
    if (g.everythingDown) {
        out.add(Kind::internetDown, Level::critical);
    } else if (g.onBackup && g.active) {
        auto link = std::find_if(g.links.begin(), g.links.end(),
                                 [&](const NetGuardLinkStatus& l) { return l.service.id == *g.active; });
        // If the active id matches none of the links there is no name or usage to show, so no
        // backup notice is made.
        if (link != g.links.end()) {
            std::optional<std::int64_t> usedMiB;
            if (link->usage) usedMiB = static_cast<std::int64_t>(link->usage->episodeBytes / mib);
            std::optional<std::int64_t> minutes;
            if (g.since) minutes = minutesSince(*g.since, now);
            out.add(Kind::backupLink, Level::warning, link->service.name, usedMiB, minutes,
                    link->metered ? "metered" : "");
        }
    }
    if (g.paused) {
        std::optional<std::int64_t> minutes;
        // The arguments are swapped on purpose to count forward to the end of the pause: 90
        // seconds left give 1, and an end already past gives 0. A pause without an end date has no
        // number.
        if (g.pausedUntil) minutes = minutesSince(now, *g.pausedUntil);
        out.add(Kind::guardPaused, Level::info, {}, minutes);
    }
}

void networkNotices(const Inputs& in, Date now, Notices& out) {
    if (in.netGuard && in.netGuard->enabled) guardNotices(*in.netGuard, now, out);

    auto drops = in.drops;
    // Newest first, so that `shown` keeps the latest drop of each name. Drops of one VPN 2 and 8
    // minutes ago give a single notice, with the number 2. The sort works on a copy because the
    // inputs are const.
    std::stable_sort(drops.begin(), drops.end(), [](const VPNDrop& a, const VPNDrop& b) { return a.date > b.date; });
    std::vector<std::string> shown;
    for (const auto& d : drops) {
        // A VPN that is up again gives no notice, however recent its drop.
        if (!recent(d.date, now, dropFor) || contains(in.tunnelsUp, d.name) || contains(shown, d.name)) continue;
        shown.push_back(d.name);
        out.add(Kind::vpnDropped, Level::warning, d.name, minutesSince(d.date, now), std::nullopt,
                std::string(rawValue(d.cause)));
    }

    auto screens = in.screens;
    // The stream that has been running longest comes first.
    std::stable_sort(screens.begin(), screens.end(),
                     [](const ScreenBeacon::Stream& a, const ScreenBeacon::Stream& b) { return a.since < b.since; });
    for (const auto& s : screens)
        out.add(Kind::screenViewed, Level::warning, s.name, minutesSince(s.since, now), std::nullopt, {}, s.id);

    // Searches from the back, so it takes the last matching entry by position, not by date; this
    // counts on the journal being in oldest-first order. Only that one entry is tested for age, so
    // at most one notice results.
    auto last = std::find_if(in.journal.rbegin(), in.journal.rend(), [](const VantorStore::Action& a) {
        return a.actor == "claude" && (a.kind == "remote_call" || a.kind == "remote_read");
    });
    if (last != in.journal.rend() && recent(last->date, now, remoteCallFor))
        out.add(Kind::remoteClaude, Level::warning, last->name);
}

void workNotices(const Inputs& in, Notices& out) {
    for (const auto& a : in.activities)
        if (a.state == NotchActivity::State::failed)
            out.add(Kind::scriptFailed, Level::warning, a.title, std::nullopt, std::nullopt, a.detail.value_or(""),
                    a.id);
    for (const auto& w : in.watches) {
        // Only the two final states give a notice; a watch in any other state is passed over.
        if (w.state != TestFlightWatch::State::ready && w.state != TestFlightWatch::State::failed) continue;
        std::vector<std::string> parts;
        if (w.version) parts.push_back(*w.version);
        // Version 1.2 and build 45 become "1.2 (45)"; if one is missing, the other stands alone.
        if (w.build) parts.push_back("(" + *w.build + ")");
        bool ready = w.state == TestFlightWatch::State::ready;
        out.add(ready ? Kind::buildReady : Kind::buildFailed, ready ? Level::info : Level::warning, w.name,
                std::nullopt, std::nullopt, Text::joined(parts, " "), w.bundleID);
    }
    for (const auto& c : in.checks)
        if (c.state == PullRequestCheck::State::failed)
            out.add(Kind::checksFailed, Level::warning, c.id(), std::nullopt, std::nullopt, c.title, c.url);
    for (const auto& m : in.macs) {
        // An unreachable Mac is skipped before its load is looked at.
        if (!m.reachable || !m.overloaded()) continue;
        out.add(Kind::macOverloaded, Level::info, m.name, std::nullopt, std::nullopt,
                Text::joined(m.reasonsIn(in.language), ", "), m.id);
    }
}

}  // namespace

// With a snapshot, each reading taken here is overwritten, also with an empty value when the
// snapshot lacks it, so nothing stale survives from an earlier call. The `lang` argument picks
// only the load reasons; workNotices uses the `language` field for the Macs, so a caller must set
// both to get one language throughout.
void Inputs::take(const VantorSnapshot* snapshot, std::string_view lang) {
    if (!snapshot) return;
    const auto& a = snapshot->assessment;
    level = a.level;
    if (lang == "ru")
        reasons = a.reasonsRu;
    else if (lang == "he" && a.reasonsHe)
        reasons = *a.reasonsHe;
    else
        reasons = a.reasonsEn ? *a.reasonsEn : a.reasons;
    auto boot = snapshot->metrics.bootVolume();
    // Without a boot volume the value is cleared, which suppresses the low disk notice.
    freeBytes = boot ? std::optional<std::int64_t>(boot->freeBytes) : std::nullopt;
    const auto& sensors = snapshot->sensors;
    ups = sensors ? sensors->ups : std::nullopt;
    battery = sensors ? sensors->battery : std::nullopt;
    cpuMaxCelsius = sensors ? sensors->cpuMaxCelsius : std::nullopt;
    const auto& extras = snapshot->extras;
    devices = extras && extras->devices ? *extras->devices : std::vector<DeviceBattery>{};
    disks = DiskVerdict::all(extras);
    thermalState = snapshot->metrics.thermalState;
}

std::vector<NotchNotice> build(const Inputs& inputs, Date now) {
    Notices out;
    queueNotices(inputs, now, out);
    machineNotices(inputs, now, out);
    networkNotices(inputs, now, out);
    workNotices(inputs, out);
    // Needs NotchNotice::Level to be declared from info up to critical. A plain sort could shuffle
    // notices of equal level between runs of the app's display.
    std::stable_sort(out.list.begin(), out.list.end(),
                     [](const NotchNotice& a, const NotchNotice& b) { return a.level > b.level; });
    // The move is needed: a member of a local object is not moved implicitly on return, so the
    // list would be copied.
    return std::move(out.list);
}

bool needsOwner(const NotchNotice& notice) {
    // buildReady is made at info level, so it has to be named here to count.
    return notice.level != NotchNotice::Level::info || notice.kind == NotchNotice::Kind::buildReady;
}

}  // namespace NotchNotices
