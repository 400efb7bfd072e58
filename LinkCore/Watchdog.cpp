/*
 * Builds the check-in messages that keep a remote watch on this machine alive, and tracks whether
 * they are answered. checkIn() returns the message to send; noteWatchOk() takes in the answer, and
 * overdue() tells when one has been missing too long. What must survive a restart, such as whether
 * the watch is armed, is in the record file, while send times, the last signature and the pause
 * are kept in memory. Once nobody watches, check-ins go on with an empty list until an answer or a
 * time limit disarms the record.
 */
#include "LinkCore/Watchdog.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/RemoteDocument.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "LinkCore/RunMark.hpp"
#include "Platform/Base64.hpp"
#include "Platform/ProcFs.hpp"
#include "VantorCore/Quota/SystemZone.hpp"
#include "VantorCore/Readings/PowerReading.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* recordFile = "watchdog.json";

Date bootFromProc() {
    if (std::optional<std::uint64_t> btime = ProcFs::bootTime("/proc"))
        return Clock::fromSecondsSince1970(static_cast<double>(*btime));
    // Without a boot time from /proc, it is worked out as now less the monotonic seconds.
    return Clock::now() - std::chrono::duration_cast<Date::duration>(
                              std::chrono::duration<double>(Clock::monotonicSeconds()));
}

// Sums up what a check-in depends on, so that a changed token, delay, language or key is sent
// without waiting for the resend gap. Sorting makes the order of the registrations irrelevant.
std::string signature(const std::vector<Watchdog::Registration>& watching) {
    std::vector<std::string> texts;
    for (const auto& [device, r] : watching)
        texts.push_back(r.token + " " + std::to_string(r.watchdogMinutesOrDefault()) + " " + r.language + " " + r.key);
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& t : texts) joined += (joined.empty() ? "" : "|") + t;
    return joined;
}

}  // namespace

Watchdog::Watchdog() : Watchdog(Seams{}) {}

Watchdog::Watchdog(Seams seams) : seams_(std::move(seams)) {
    if (!seams_.now) seams_.now = [] { return Clock::now(); };
    if (!seams_.bootTime) seams_.bootTime = bootFromProc;
    if (!seams_.onUPSBattery) seams_.onUPSBattery = [] { return PowerReading::upsOnBattery(); };
    if (!seams_.uptime) seams_.uptime = [] { return Clock::monotonicSeconds(); };
    if (!seams_.enabled) seams_.enabled = [] { return RemoteIdentity::isEnabled(); };
    if (!seams_.registrations) seams_.registrations = [] { return PushNotifier::registrations(); };
    if (!seams_.macName) seams_.macName = [] { return RemoteIdentity::deviceName(); };
    if (!seams_.zone) seams_.zone = [] { return SystemZone::identifier(); };
    if (!seams_.post) seams_.post = PushNotifier::poster();
    // Fixed at construction: a folder override set later does not move this object's record.
    folder_ = seams_.folder.value_or(RemoteIdentity::folder());
    // The session host's run mark counts the unexpected ends.
    if (!seams_.unsafeShutdowns) seams_.unsafeShutdowns = [folder = folder_] { return RunMark::unsafeShutdowns(folder); };
}

std::optional<Watchdog::Record> Watchdog::loadRecord() {
    return RemoteDocument::load<Record>(folder_, recordFile, Json::Form::wire);
}

void Watchdog::saveRecord(const Record& record) { RemoteDocument::save(folder_, recordFile, record, Json::Form::wire); }

Watchdog::Record Watchdog::currentRecord() {
    const Date boot = seams_.bootTime();
    Record fresh;
    fresh.boot = boot;
    Record r = loadRecord().value_or(fresh);
    // The boot time can come out slightly different from one reading to the next, so only a
    // difference above bootSlack counts as a new boot. The count then moves to previousUnsafe and
    // is cleared, to be read afresh below.
    if (std::abs(Clock::secondsBetween(r.boot, boot)) > bootSlack) {
        r.previousUnsafe = r.unsafe;
        r.unsafe.reset();
        r.unsafeRead.reset();
        r.boot = boot;
    }
    // unsafeRead is set even when no count came back, so once the record is saved a missing count
    // is not asked for again in the same boot.
    if (!r.unsafe && r.unsafeRead != true) {
        r.unsafe = seams_.unsafeShutdowns();
        r.unsafeRead = true;
    }
    return r;
}

std::vector<Watchdog::Registration> Watchdog::watchingRegistrations() {
    if (!seams_.enabled()) return {};
    std::vector<Registration> watching = seams_.registrations();
    // An absent switch counts as off.
    std::erase_if(watching, [](const Registration& r) { return r.second.watchdog != true; });
    // Drops from the front, so the last maxWatchers registrations remain.
    if (watching.size() > maxWatchers) watching.erase(watching.begin(), watching.end() - maxWatchers);
    return watching;
}

std::optional<std::string> Watchdog::checkIn() {
    if (paused_) return std::nullopt;
    const std::vector<Registration> watching = watchingRegistrations();
    const std::string sig = signature(watching);
    const Date n = seams_.now();
    const double u = seams_.uptime();
    // The gap is measured in uptime, so setting the wall clock neither holds back nor hastens a
    // check-in.
    if (sig == sentSignature_ && sentAt_ && u - *sentAt_ < resendGap) return std::nullopt;
    if (!watching.empty()) {
        std::optional<Record> stored = loadRecord();
        Record r = currentRecord();
        r.armed = true;
        r.disarmSince.reset();
        // Written only when something changed, which spares a write on each routine check-in.
        if (!stored || !(*stored == r)) saveRecord(r);
    } else {
        std::optional<Record> r = loadRecord();
        // Nobody watches. An unarmed record has nothing to take back; an armed one still sends an
        // empty list, so that the earlier watch can end.
        if (!r || !r->armed) return std::nullopt;
        // disarmSince is a stored date, so the wait goes on across restarts. Past giveUpAfter the
        // record is disarmed without an answer.
        if (r->disarmSince && Clock::secondsBetween(*r->disarmSince, n) > giveUpAfter) {
            r->armed = false;
            r->disarmSince.reset();
            saveRecord(*r);
            unanswered_.reset();
            return std::nullopt;
        }
        if (!r->disarmSince) {
            r->disarmSince = n;
            saveRecord(*r);
        }
    }
    sentAt_ = u;
    // Keeps the time of the first unanswered check-in; moving it with each send would keep
    // overdue() from ever coming true.
    if (!unanswered_) unanswered_ = u;
    sentSignature_ = sig;

    const std::string name = seams_.macName();
    const std::string since = timeText(n, n, seams_.zone());
    nlohmann::json boxes = nlohmann::json::array();
    for (const auto& [device, r] : watching) {
        std::optional<std::string> key = Base64::decoded(r.key);
        // A registration whose key does not decode or seal is left out, and the others still go.
        if (!key) continue;
        std::optional<std::string> sealed =
            PushBox::seal(unreachableNotice(PushNotifier::languageOf(r), name, since), *key);
        if (!sealed) continue;
        boxes.push_back({{"device", r.token}, {"environment", r.environment},
                         {"minutes", r.watchdogMinutesOrDefault()}, {"payload", *sealed}});
    }
    return nlohmann::json{{"watch", {{"boxes", boxes}}}}.dump();
}

// A positive count confirms the watch; zero confirms that it has ended and clears the pending
// disarm.
void Watchdog::noteWatchOk(std::int64_t boxes) {
    unanswered_.reset();
    std::optional<Record> r = loadRecord();
    if (!r) return;
    if (boxes > 0) {
        r->lastCheckIn = seams_.now();
        r->armed = true;
    } else {
        r->armed = false;
        r->disarmSince.reset();
    }
    saveRecord(*r);
}

void Watchdog::disarm() {
    // Goes on only when the last check-in sent had no watchers, which is what an empty signature
    // means. After forgetSent() it does nothing until another check-in is sent.
    if (!sentSignature_.empty() || !sentAt_) return;
    unanswered_.reset();
    if (std::optional<Record> r = loadRecord()) {
        r->armed = false;
        r->disarmSince.reset();
        saveRecord(*r);
    }
}

std::optional<std::string> Watchdog::pause(bool stopping) {
    unanswered_.reset();
    // Set ahead of the returns, so check-ins cease even when there is no pause message to send.
    paused_ = true;
    // When stopping on UPS battery no pause is given, so the watch is not told to expect the
    // silence.
    if (stopping && seams_.onUPSBattery()) return std::nullopt;
    std::optional<Record> r = loadRecord();
    if (!r || !r->armed) return std::nullopt;
    return nlohmann::json{{"watch", {{"pause", true}}}}.dump();
}

void Watchdog::resume() {
    // With sentAt_ cleared, the next checkIn() passes the resend gap even if the signature is
    // unchanged.
    forgetSent();
    paused_ = false;
}

bool Watchdog::overdue() { return unanswered_ && seams_.uptime() - *unanswered_ >= answerLimit; }

void Watchdog::forgetSent() {
    sentAt_.reset();
    unanswered_.reset();
}

bool Watchdog::armedWithoutWatchers() {
    if (!watchingRegistrations().empty()) return false;
    std::optional<Record> r = loadRecord();
    return r && r->armed;
}

// True while a disarm is still owed: not paused, nobody watching, but the record armed.
bool Watchdog::isArmed() { return !paused_ && armedWithoutWatchers(); }

std::optional<std::pair<std::vector<std::string>, std::optional<Date>>> Watchdog::watchers() {
    std::set<std::string> ids;
    for (const auto& [device, r] : watchingRegistrations()) ids.insert(device);
    if (ids.empty()) return std::nullopt;
    std::vector<std::string> names;
    // Ids without a paired device give no name, so the names can be fewer than the watchers, even
    // none.
    for (const RemoteIdentity::Device& d : RemoteIdentity::devices())
        if (ids.count(d.id())) names.push_back(d.name);
    std::optional<Record> r = loadRecord();
    return std::pair{names, r ? r->lastCheckIn : std::nullopt};
}
