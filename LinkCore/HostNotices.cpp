/*
 * Runs the periodic checks that turn the machine's state into pushes: each tick reads its sources
 * through seams_, lets a rule object decide what is new, and sends the result over one shared
 * transport. The constructor fills the sources the caller left empty, so the checks call them
 * without testing. The three timers share the queue checks_, while the quota re-read and the
 * builds poll run on threads of their own behind a flag that admits one at a time. start() begins
 * the run and startLive() adds the live check once its sources exist; stop() drops the timers
 * before it drains the power notices.
 */
#include "LinkCore/HostNotices.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "LinkCore/RunMark.hpp"
#include "Platform/RepeatingTimer.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Assistant/ProjectFolderName.hpp"

#include <algorithm>
#include <cctype>
#include <thread>
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"

namespace {

// The leading reason of a list, or nothing when the list is empty, so that front() is not called
// on an empty vector.
std::optional<std::string> first(const std::vector<std::string>& lines) {
    return lines.empty() ? std::nullopt : std::optional(lines.front());
}

}  // namespace

HostNotices::HostNotices() : HostNotices(Seams{}) {}

namespace {

// Every push of the host goes through the one transport.
HostNotices::Seams completed(HostNotices::Seams seams) {
    // The transport must be settled before the poster is built from it. A poster or power folder
    // that the caller set is kept.
    if (!seams.transport) seams.transport = PushNotifier::httpTransport();
    const PushNotifier::Poster post = PushNotifier::poster(seams.transport);
    if (!seams.disks.post) seams.disks.post = post;
    if (!seams.power.post) seams.power.post = post;
    if (seams.remoteFolder && !seams.power.folder) seams.power.folder = seams.remoteFolder;
    return seams;
}

}  // namespace

// Members are initialised in the order the class declares them, seams_ first, so the folder and
// the rule objects below can read the completed seams.
HostNotices::HostNotices(Seams seams)
    : seams_(completed(std::move(seams))),
      folder_(seams_.remoteFolder.value_or(RemoteIdentity::folder())),
      rules_(seams_.rules),
      disks_(seams_.disks),
      power_(seams_.power),
      ai_(seams_.aiState ? AIPush(*seams_.aiState, [] { return RemoteIdentity::deviceName(); }) : AIPush()) {
    // Each default fills only an empty function, so a caller can replace one source and keep the
    // real ones for the rest.
    if (!seams_.enabled) seams_.enabled = [] { return RemoteIdentity::isEnabled(); };
    if (!seams_.anyRegistered) seams_.anyRegistered = [] { return !PushNotifier::registrations().empty(); };
    if (!seams_.snapshot) seams_.snapshot = [] { return VantorStore::cachedStatus(180); };
    if (!seams_.lowDiskGB) seams_.lowDiskGB = lowDiskThreshold;
    if (!seams_.quotas) seams_.quotas = [] { return AIQuotaReader::load(); };
    if (!seams_.refreshQuotas)
        seams_.refreshQuotas = [] {
            AIQuotaReader::refreshIfStale(900, AIQuota::knownProviders(), AIQuotaReader::Sources::live());
        };
    if (!seams_.history) seams_.history = [](Date now) { return JobQueue::history(now); };
    if (!seams_.queueShown)
        seams_.queueShown = [](Date now) {
            return static_cast<std::int64_t>(JobQueue::shown(JobQueue::current(now), now).size());
        };
    if (!seams_.activities)
        seams_.activities = [](Date now) { return NotchActivities::current(now, NotchActivities::url()); };
    if (!seams_.watches)
        seams_.watches = [](Date now) { return TestFlightWatches::current(now, TestFlightWatches::url()); };
    if (!seams_.pollWatches)
        seams_.pollWatches = [](Date now) {
            return TestFlightWatches::poll(now, [] { return TestFlight::Client::configured(); }, TestFlightWatches::url());
        };
}

// The builds thread uses this object's seams, ai_ and polling_, so it must end before they are
// destroyed; destroying a joinable std::thread would also terminate the process. The quota thread
// needs no wait, as it holds its own copies.
HostNotices::~HostNotices() {
    timer_.reset();
    aiTimer_.reset();
    liveTimer_.reset();
    if (buildsPoll_.joinable()) buildsPoll_.join();
}

std::vector<AIPush::Script> HostNotices::scripts(const std::vector<NotchActivity>& lines) {
    std::vector<AIPush::Script> out;
    for (const NotchActivity& a : lines) {
        // Any state other than done or failed counts as running.
        const AIPush::Script::State state = a.state == NotchActivity::State::done     ? AIPush::Script::State::done
                                            : a.state == NotchActivity::State::failed ? AIPush::Script::State::failed
                                                                                      : AIPush::Script::State::running;
        out.push_back({a.id, state, a.title, a.detail, a.updated});
    }
    return out;
}

std::vector<LiveNotifier::Activity> HostNotices::liveActivities(const std::vector<NotchActivity>& lines) {
    std::vector<LiveNotifier::Activity> out;
    for (const NotchActivity& a : lines)
        out.push_back({a.id, a.state == NotchActivity::State::running, a.percent, a.title, a.detail, a.updated});
    return out;
}

double HostNotices::lowDiskThreshold() {
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
    const std::optional<std::int64_t> gb = defaults ? defaults->integer("lowDiskGB") : std::nullopt;
    // Defaults that cannot be opened end here as well, since gb is then empty.
    return gb && *gb >= 1 ? static_cast<double>(*gb) : 15.0;
}

// The first delays of 45 s and 60 s with the same period keep the AI check and the main check 15 s
// apart: 45, 60, 105, 120 and so on.
void HostNotices::start() {
    RunMark::start(folder_, RunMark::bootID());
    timer_ = std::make_unique<RepeatingTimer>(checks_, 60, 60, [this] {
        check();
        return true;
    });
    aiTimer_ = std::make_unique<RepeatingTimer>(checks_, 45, 60, [this] {
        checkAI();
        return true;
    });
    power_.start();
}

// The stopped mark is written last, so a process that ends during the drain leaves the mark made
// by start(). A builds poll under way is not waited for here; the destructor joins it.
void HostNotices::stop(double seconds) {
    timer_.reset();
    aiTimer_.reset();
    liveTimer_.reset();
    power_.drain(seconds);
    RunMark::stop(folder_);
}

void HostNotices::commandFinished(const CommandNotice::Finished& finished) {
    // Copied so that the filter holds the number itself and not a reference to the caller's
    // object.
    const double duration = finished.duration;
    PushNotifier::post("command", std::nullopt,
                       [duration](const RemotePushRegistration& d) { return CommandNotice::wants(d, duration); },
                       CommandNotice::message(finished), {}, seams_.transport);
}

void HostNotices::check() {
    if (!seams_.enabled() || !seams_.anyRegistered()) return;
    const std::optional<VantorSnapshot> snapshot = seams_.snapshot();
    // Without a snapshot the whole tick is skipped, the drive check included.
    if (!snapshot) return;
    const Assessment& a = snapshot->assessment;
    // The rule gets the level and only the first reason in each language, and gives a message when
    // a push is due.
    if (auto load = rules_.overloaded(std::string(rawValue(a.level)), first(a.reasons), first(a.reasonsRu),
                                      a.reasonsHe ? first(*a.reasonsHe) : std::nullopt))
        PushNotifier::post("load", std::nullopt, [](const RemotePushRegistration& d) { return d.load; }, *load, {},
                           seams_.transport);
    if (std::optional<SystemMetrics::Volume> boot = snapshot->metrics.bootVolume()) {
        // Counted in units of 2^30 bytes: 16,106,127,360 free bytes are 15.0. Only the boot volume
        // is measured.
        const double freeGB = static_cast<double>(boot->freeBytes) / double(1ull << 30);
        if (auto disk = rules_.lowDisk(freeGB, seams_.lowDiskGB()))
            PushNotifier::post("disk", std::nullopt, [](const RemotePushRegistration& d) { return d.disk; }, *disk, {},
                               seams_.transport);
    }
    disks_.check(DiskVerdict::all(snapshot->extras));
}

// Each group of notices reads its sources only when some registered device wants one of its kinds.
void HostNotices::checkAI() {
    if (!seams_.enabled()) return;
    const Date now = Clock::now();
    if (AIPush::anyoneWants([](const RemotePushRegistration& d) { return d.quota == true || d.quotaBack == true; })) {
        bool idle = false;
        // The exchange succeeds only while the flag is false, so a slow re-read is not doubled by
        // the next tick. Flag and function are captured by copy, because the detached thread may
        // outlive this object.
        if (refreshing_->compare_exchange_strong(idle, true))
            std::thread([refresh = seams_.refreshQuotas, flag = refreshing_] {
                refresh();
                flag->store(false);
            }).detach();
        // Uses the cached readings without waiting for the thread above, so what it fetches may
        // count only from a later tick.
        AIPush::send(ai_.quota(seams_.quotas().providers, AIPush::lowQuotaThreshold(), now), seams_.transport);
    }
    if (AIPush::anyoneWants([](const RemotePushRegistration& d) { return d.aiDone == true || d.aiFailed == true; })) {
        std::vector<QueueRecord> records = seams_.history(now);
        // The history comes newest first, so cutting the tail keeps the 50 latest jobs.
        if (records.size() > 50) records.resize(50);
        AIPush::send(ai_.queue(records, seams_.queueShown(now), now), seams_.transport);
        AIPush::send(ai_.scripts(scripts(seams_.activities(now)), now), seams_.transport);
    }
    if (AIPush::anyoneWants([](const RemotePushRegistration& d) { return d.testflight == true; })) {
        const std::vector<TestFlightWatch> watches = seams_.watches(now);
        // A watch that has ended is still polled while its state is ready or failed. When every
        // watch has ended in some other state, or there are none, no thread is started.
        const bool due = std::any_of(watches.begin(), watches.end(), [](const TestFlightWatch& w) {
            return !w.ended || w.state == TestFlightWatch::State::ready || w.state == TestFlightWatch::State::failed;
        });
        bool idle = false;
        if (due && polling_.compare_exchange_strong(idle, true)) {
            // The poll before has ended: its thread is joined before the next starts.
            if (buildsPoll_.joinable()) buildsPoll_.join();
            // The flag is cleared after the send, so the next poll cannot start before these
            // results are handled. The time is read again for the notices because the poll may
            // have taken a while.
            buildsPoll_ = std::thread([this, now] {
                const std::vector<TestFlightWatch> polled = seams_.pollWatches(now);
                AIPush::send(ai_.builds(polled, Clock::now()), seams_.transport);
                polling_.store(false);
            });
        }
    }
}

std::string HostNotices::projectKey(const std::string& folder) { return projectFolderName(folder); }

std::set<std::string> HostNotices::blockedKeys(const std::vector<QuilloTerminal>& terminals) {
    std::set<std::string> keys;
    for (const QuilloTerminal& t : terminals) {
        // Passes over terminals that are not blocked, have a slash in their address or have no
        // working folder to make a key from.
        if (t.state != "blocked" || t.address.find('/') != std::string::npos || !t.cwd) continue;
        std::string agent = t.agent;
        // The cast matters: std::tolower is undefined for negative values other than EOF.
        // Lower-casing lets "Claude" match as well as "claude".
        for (char& c : agent) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (agent.find("claude") == std::string::npos) continue;
        keys.insert(projectKey(*t.cwd));
    }
    return keys;
}

void HostNotices::startLive(LiveSources sources) {
    // Stored before the notifier and the timer exist, since both read live_. All three functions
    // must be set, because they are called without a test.
    live_ = std::move(sources);
    liveNotifier_ = std::make_unique<LiveNotifier>(
        [this] {
            LiveProgress base;
            base.mac = RemoteIdentity::deviceName();
            base.items = live_.items();
            const Date now = Clock::now();
            return LiveNotifier::withExtras(std::move(base), seams_.quotas().providers, AIPush::lowQuotaThreshold(),
                                            seams_.queueShown(now), liveActivities(seams_.activities(now)), now);
        },
        LiveNotifier::Seams{{}, seams_.enabled, {}, seams_.transport});
    liveTimer_ = std::make_unique<RepeatingTimer>(checks_, 10, 10, [this] {
        checkLive();
        return true;
    });
}

// Does nothing until startLive() has made the notifier. The tick comes before the device test, so
// the live activity does not depend on anyone wanting session notices.
void HostNotices::checkLive() {
    if (!liveNotifier_) return;
    liveNotifier_->tick();
    if (!seams_.enabled() ||
        !AIPush::anyoneWants([](const RemotePushRegistration& d) { return d.sessions == true || d.sessionsDone == true; }))
        return;
    AIPush::send(ai_.sessions(live_.sessions(), blockedKeys(live_.terminals()), Clock::now()), seams_.transport);
}

// Sent at once from the caller's thread, not from a timer.
void HostNotices::screenOpened(const std::string& viewer, const std::optional<std::string>& token) {
    AIPush::send(ai_.screen(viewer, token, Clock::now()), seams_.transport);
}
