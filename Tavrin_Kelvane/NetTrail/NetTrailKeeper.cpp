/*
 * Runs one collector process at a time as a small state machine: launch() fills process_, stop()
 * moves the child into leaving_, and collectorExited() decides from the exit status whether to
 * start another. Output lines are parsed on the child's side, queued through Link to the keeper's
 * thread, and there change health_, cause a re-read of the files, or raise a notice or log entry.
 * Each change of published state is announced with changed(), after the field is set, so listeners
 * read it back through the getters. Preview mode fills the same fields with fixed data and turns
 * launch() and refresh() into no-ops.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"

#include "Tavrin_Kelvane/NetTrail/CollectorChild.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailText.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QUuid>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <mutex>

// The threads of a child reach the keeper only through this, and not at all once the
// keeper is gone.
struct NetTrailKeeper::Link {
    std::mutex mutex;
    NetTrailKeeper* keeper = nullptr;

    // Queues work on the keeper's thread. The mutex is held across the test and the invokeMethod
    // call, so the destructor, which clears the pointer under the same mutex, cannot finish
    // between them. Once the pointer is null the work is dropped.
    template <class F> void post(F work) {
        std::lock_guard lock(mutex);
        if (keeper) QMetaObject::invokeMethod(keeper, std::move(work), Qt::QueuedConnection);
    }
};

namespace {

constexpr int refreshEveryMs = 30'000;
constexpr int refreshAfterSendMs = 1'000;

// Signals by which the collector itself failed; any other signal came from outside.
bool crashSignal(int number) {
    return number == SIGILL || number == SIGTRAP || number == SIGABRT || number == SIGBUS || number == SIGSEGV;
}

}  // namespace

// Fills in defaults for the clocks, the language and the log, which are later called without a
// test; collector, notify and push may stay empty and are tested at each use. Settings and health
// are loaded here, but nothing is launched and the refresh timer is not yet running.
NetTrailKeeper::NetTrailKeeper(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), link_(std::make_shared<Link>()) {
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.monotonic) options_.monotonic = [] { return Clock::monotonicSeconds(); };
    if (!options_.language) options_.language = [] { return std::string(Language::rawValue(Language::current())); };
    if (!options_.log) options_.log = [](const VantorStore::Action& action) { VantorStore::log(action); };
    // A collector that has gone turns a command written to it into EPIPE, never a signal
    // that ends the application.
    ::signal(SIGPIPE, SIG_IGN);
    link_->keeper = this;
    settings_ = NetTrailSettings::load();
    health_ = NetTrailHealth::load();
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, [this] {
        // The delay is cleared before launch(), which may return early, so pendingRestart() does
        // not go on reporting a restart that has already fired.
        restartDelay_.reset();
        launch();
    });
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
}

NetTrailKeeper::~NetTrailKeeper() {
    {
        // Cutting the link comes first: from here on the exits waited for below post nothing to an
        // object being destroyed.
        std::lock_guard lock(link_->mutex);
        link_->keeper = nullptr;
    }
    stop();
    // Quitting: the collectors save and exit on their own; one that does not within three
    // seconds is asked to end, and killed (by its own destructor) after as long again.
    const double end = Clock::monotonicSeconds() + terminateAfterMs / 1000.0;
    // All children share one deadline here. If the first takes 2 s to exit, the second has 1 s
    // left; past the deadline max() turns the negative remainder into a wait of zero.
    for (const auto& child : leaving_) child->waitExited(std::max(0.0, end - Clock::monotonicSeconds()));
    for (const auto& child : leaving_) {
        if (!child->exited()) child->signal(SIGTERM);
    }
    for (const auto& child : leaving_) child->waitExited(terminateAfterMs / 1000.0);
}

pid_t NetTrailKeeper::collectorPid() const { return process_ ? process_->pid() : 0; }

std::optional<double> NetTrailKeeper::pendingRestart() const { return restartDelay_; }

void NetTrailKeeper::log(const std::string& actor, const std::string& kind, const std::string& detail) {
    options_.log(VantorStore::Action{options_.now(), actor, kind, 0, "network trail", detail});
}

void NetTrailKeeper::notice(const QString& title, const QString& body) {
    if (!options_.notify) return;
    // Eight hex digits, upper-cased, give each notice its own identifier: a UUID starting
    // 3f2504e0- yields nettrail-3F2504E0.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    options_.notify(title, body, QStringLiteral("nettrail-") + id);
}

void NetTrailKeeper::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    Q_EMIT changed(Published::running);
}

void NetTrailKeeper::setUnavailable(const std::string& detail) {
    // Starts from the last known health, so the fields other than the collector's state and detail
    // keep their values. The result lives in memory and is not written to the health file.
    NetTrailHealth health = health_.value_or(NetTrailHealth{});
    health.collector = NetTrailHealth::State::unavailable;
    health.detail = {detail};
    health_ = std::move(health);
    Q_EMIT changed(Published::health);
}

void NetTrailKeeper::startRefreshing() {
    if (preview_) return;
    refreshTimer_.start(refreshEveryMs);
}

void NetTrailKeeper::refresh() {
    if (preview_) return;
    const Date now = options_.now();
    const std::string key = NetTrailFiles::dayString(now);
    std::optional<NetTrailDay> day = NetTrailFiles::loadDay(key);
    // A day without a readable file still publishes an opened, empty day, so after a refresh day_
    // holds a value.
    day_ = day ? std::move(*day) : NetTrailDay::opened(key, now);
    Q_EMIT changed(Published::day);
    known_ = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    Q_EMIT changed(Published::known);
    // Unlike the day and the known owners, health that cannot be loaded leaves the previous value
    // in place.
    if (std::optional<NetTrailHealth> health = NetTrailHealth::load()) {
        health_ = std::move(health);
        Q_EMIT changed(Published::health);
    }
    if (settings_.enabled && running_ && process_ && health_) {
        const double at = options_.monotonic();
        // Both ages must exceed stallAfter. With a launch at 1000 and the last health line at
        // 1200, a check at 1450 finds ages of 450 and 250 and leaves the child alone; at 1501 both
        // are past 300 and it is killed. The flag is set before the kill so that collectorExited()
        // takes this SIGKILL for the keeper's own and not for one from outside.
        if (at - launchedAt_ > stallAfter && at - lastHealthAt_ > stallAfter) {
            killedStalled_ = true;
            process_->signal(SIGKILL);
        }
    }
}

void NetTrailKeeper::launch() {
    // The test of process_ keeps a second collector from starting beside a current one. Children
    // in leaving_ do not count, so a new one may start while an old one is still saving.
    if (preview_ || process_ || !settings_.enabled) return;
    const std::optional<std::filesystem::path> program =
        options_.collector ? options_.collector() : std::optional<std::filesystem::path>();
    if (!program) return;
    restartTimer_.stop();
    restartDelay_.reset();
    stopping_ = false;
    killedStalled_ = false;

    // The exit callback has to name its child, which does not exist until the constructor below
    // returns, so it gets a slot filled afterwards. The slot is weak because the child owns the
    // callback, and a strong pointer would make the child keep itself alive. Even a child that
    // exits at once finds the slot filled, since the queued work runs after launch() has returned
    // to the event loop.
    auto self = std::make_shared<std::weak_ptr<CollectorChild>>();
    std::shared_ptr<Link> link = link_;
    auto onLines = [link](std::vector<std::string> lines) {
        std::vector<NetTrailMessage> messages;
        messages.reserve(lines.size());
        // Lines that do not parse are skipped, and a batch with none left posts nothing.
        for (const std::string& line : lines) {
            if (std::optional<NetTrailMessage> message = NetTrailMessage::parse(line)) {
                messages.push_back(std::move(*message));
            }
        }
        if (messages.empty()) return;
        link->post([link, messages = std::move(messages)] {
            // Read without the mutex: this runs on the keeper's own thread, the one on which the
            // pointer is cleared.
            if (link->keeper) link->keeper->handleLines(messages);
        });
    };
    auto onExit = [link, self](CollectorChild::Exit exit) {
        link->post([link, self, exit] {
            std::shared_ptr<CollectorChild> child = self->lock();
            if (link->keeper && child) link->keeper->collectorExited(child, exit.signaled, exit.code);
        });
    };
    try {
        auto child = std::make_shared<CollectorChild>(*program, std::vector<std::string>{"nettrail"},
                                                      std::move(onLines), std::move(onExit));
        *self = child;
        process_ = std::move(child);
    } catch (const ProcessSpawn::SpawnError& e) {
        setUnavailable(std::string("the collector could not start: ") + e.what());
        return;
    }
    // Counting the last health line from the launch gives a new child the full stall period before
    // its first line is due.
    launchedAt_ = lastHealthAt_ = options_.monotonic();
    setRunning(true);
}

void NetTrailKeeper::setEnabled(bool on) {
    settings_.enabled = on;
    // The first time of switching on is kept: off and on again does not move it.
    if (on && !settings_.enabledAt) settings_.enabledAt = options_.now();
    settings_.save();
    Q_EMIT changed(Published::settings);
    log("owner", on ? "nettrail_on" : "nettrail_off");
    if (on) {
        // An explicit switch-on gives the collector its full series of restart delays again, even
        // after earlier crashes had used them up.
        crashes_ = 0;
        launch();
    } else {
        stop();
    }
}

void NetTrailKeeper::setNotifyMac(bool on) {
    if (settings_.notifyMac == on) return;
    settings_.notifyMac = on;
    if (!preview_) settings_.save();
    Q_EMIT changed(Published::settings);
}

void NetTrailKeeper::stop() {
    stopping_ = true;
    restartTimer_.stop();
    restartDelay_.reset();
    if (process_) {
        process_->closeInput();
        // The timer holds a weak pointer to this very child. If it has exited and been released
        // within the three seconds the lock fails, and a successor launched meanwhile is not
        // touched. Moving the child into leaving_ keeps it alive until its exit is reported.
        std::weak_ptr<CollectorChild> child = process_;
        leaving_.push_back(std::move(process_));
        QTimer::singleShot(terminateAfterMs, this, [child] {
            if (std::shared_ptr<CollectorChild> still = child.lock()) still->signal(SIGTERM);
        });
    }
    process_.reset();
    setRunning(false);
}

void NetTrailKeeper::send(const NetTrailCommand& command) {
    if (!process_) return;
    const std::string line = command.line();
    if (!process_->send(line)) {
        std::cerr << "tavrin-kelvane: the network-trail collector took no command now; dropped: " << line << "\n";
    }
    // Commands sent close together are answered by one refresh.
    if (refreshAfterSend_) return;
    refreshAfterSend_ = true;
    QTimer::singleShot(refreshAfterSendMs, this, [this] {
        refreshAfterSend_ = false;
        refresh();
    });
}

void NetTrailKeeper::deleteTrail() {
    // The pointer is taken before stop() empties process_. It serves as an identity to compare in
    // collectorExited() and is not dereferenced; leaving_ keeps the object alive meanwhile, so its
    // address cannot be reused by another child.
    CollectorChild* old = process_.get();
    stop();
    NetTrailFiles::deleteAll();
    if (old) deleteAfterExit_.push_back(old);
    settings_ = NetTrailSettings{};
    day_.reset();
    known_.reset();
    health_.reset();
    for (Published p : {Published::settings, Published::day, Published::known, Published::health}) Q_EMIT changed(p);
    log("owner", "nettrail_deleted");
}

// Handles the end of any child, current or stopped earlier. The bookkeeping for leaving children
// comes first; what follows the comparison with process_ concerns the current one and picks
// between staying down, restarting at once and restarting after a delay.
void NetTrailKeeper::collectorExited(const std::shared_ptr<CollectorChild>& child, bool signaled, int code) {
    std::erase(leaving_, child);
    if (auto it = std::find(deleteAfterExit_.begin(), deleteAfterExit_.end(), child.get());
        it != deleteAfterExit_.end()) {
        deleteAfterExit_.erase(it);
        // The exiting collector may have written its last files after the first deletion.
        if (!settings_.enabled) NetTrailFiles::deleteAll();
    }
    // After a quick off and on, the old child's exit arrives while process_ already holds its
    // successor; returning here leaves the successor and the running state alone.
    if (child != process_) return;
    process_.reset();
    setRunning(false);
    if (stopping_ || !settings_.enabled) return;
    // Picks up what the collector wrote before it ended. This has to precede setUnavailable()
    // below, since a refresh replaces health_ with the record on disk. With process_ already
    // empty, the stall check inside does nothing.
    refresh();
    if (!signaled && code == 3) return;  // no flow statistics: its own health record says so
    if (!signaled && code == 5) {
        setUnavailable("the collector refused this app as its parent (signature)");
        return;
    }
    // Tested before the signal branches: SIGKILL is not among the crash signals, so a stalled
    // child would otherwise be reported to the owner as stopped from outside.
    if (killedStalled_) {
        killedStalled_ = false;
        log("vantor", "nettrail_stalled", "no health for 5 min");
        launch();
        return;
    }
    if (!signaled || crashSignal(code)) {
        ++crashes_;
        log("vantor", "nettrail_crash", (signaled ? "signal " : "exit ") + std::to_string(code));
        // crashes_ is already counted up, so the first crash uses backoff[0]: 60 s by default, a
        // timer of 60000 ms. With three delays, a fourth crash in a row starts no timer and the
        // collector stays down until launch() is called again. A health line with an ok collector
        // resets the count.
        if (crashes_ <= static_cast<int>(options_.backoff.size())) {
            restartDelay_ = options_.backoff[static_cast<size_t>(crashes_ - 1)];
            restartTimer_.start(static_cast<int>(*restartDelay_ * 1000));
        }
        return;
    }
    log("vantor", "nettrail_killed", "signal " + std::to_string(code));
    const double at = options_.monotonic();
    // Every kill is logged and followed by a launch, but the notice is limited. After a notice at
    // 0 s, a kill at 1000 s is silent and does not move the mark, so one at 1900 s is told again.
    if (!lastOutsideNotice_ || at - *lastOutsideNotice_ > outsideNoticeEvery) {
        lastOutsideNotice_ = at;
        notice(QStringLiteral("Сетевой след"),
               QStringLiteral("Сборщик сетевого следа был остановлен извне и запущен снова."));
    }
    launch();
}

void NetTrailKeeper::handleLines(const std::vector<NetTrailMessage>& messages) {
    // A burst of health lines publishes the newest once.
    bool healthChanged = false;
    for (const NetTrailMessage& message : messages) {
        if (message.type != NetTrailMessage::Kind::health) {
            // Pending health goes out before any other message is handled, which keeps the order
            // of arrival. For health A, health B, alert, health C this loop publishes B, handles
            // the alert, then publishes C after the loop.
            if (healthChanged) Q_EMIT changed(Published::health);
            healthChanged = false;
            handle(message);
            continue;
        }
        // Any health message counts as a sign of life for the stall check, even one without a
        // record.
        lastHealthAt_ = options_.monotonic();
        if (!message.health) continue;
        health_ = message.health;
        healthChanged = true;
        if (health_->collector == NetTrailHealth::State::ok) crashes_ = 0;
    }
    if (healthChanged) Q_EMIT changed(Published::health);
}

void NetTrailKeeper::handle(const NetTrailMessage& message) {
    switch (message.type) {
    case NetTrailMessage::Kind::health:
        // No endless recursion: handleLines() deals with health itself and passes only the other
        // kinds back here.
        handleLines({message});
        return;
    case NetTrailMessage::Kind::alert: {
        if (!message.alert) return;
        // The files are re-read first, so the windows already show the day with the alert when the
        // notice appears. The push below does not depend on the Mac notice switch.
        refresh();
        if (settings_.notifyMac) {
            std::string language = options_.language();
            // Any other language falls back to English: "de" becomes "en".
            if (language != "ru" && language != "he") language = "en";
            const auto [title, body] = NetTrailText::alert(*message.alert, language);
            notice(QString::fromStdString(title), QString::fromStdString(body));
        }
        if (options_.push) options_.push(*message.alert);
        return;
    }
    case NetTrailMessage::Kind::learned:
    case NetTrailMessage::Kind::ready:
        refresh();
        return;
    case NetTrailMessage::Kind::tampered:
        log("vantor", "nettrail_tampered");
        notice(QStringLiteral("Сетевой след"),
               QStringLiteral("Список знакомых владельцев сети изменили не через Kelvane. Он собран заново из "
                              "дневных записей."));
        return;
    }
}

void NetTrailKeeper::preview(int mode) {
    preview_ = true;
    refreshTimer_.stop();
    const Date now = options_.now();
    settings_ = NetTrailSettings{};
    settings_.enabled = mode != 0;
    // Learning mode was switched on 18,000 s (5 hours) ago, the other modes 259,200 s (3 days)
    // ago. The value is set even with the trail off, because known_ is built from it below.
    settings_.enabledAt = Clock::fromSecondsSince1970(Clock::secondsSince1970(now) - (mode == 1 ? 18'000 : 259'200));
    health_.reset();
    day_.reset();
    if (mode != 0) day_ = demoDay(NetTrailFiles::dayString(now), mode == 2, now);
    if (mode != 0) {
        NetTrailHealth health;
        health.collector = health.names = health.attribution = NetTrailHealth::State::ok;
        health.lastSelfTest = Clock::fromSecondsSince1970(Clock::secondsSince1970(now) - 1200);
        health.selfTestOK = true;
        health.updated = now;
        health_ = health;
    }
    known_ = KnownOwners::started(*settings_.enabledAt);
    for (Published p : {Published::settings, Published::health, Published::day, Published::known}) Q_EMIT changed(p);
}

namespace {

Date secondsBefore(Date date, double seconds) {
    return Clock::fromSecondsSince1970(Clock::secondsSince1970(date) - seconds);
}

struct DemoDestination {
    const char* name;
    const char* owner;
    std::uint32_t asn;
    std::int64_t connections;
    std::uint64_t rx, tx;
};

// Builds one session whose rows are spread over time by their index: row 0 opens 1 hour before now
// and was last seen 40 s ago, row 4 opens 5 hours before and was last seen 280 s ago. newOwner is
// the index of the row to mark; an index past the end marks none.
NetTrailSessionDay demoSession(const char* agent, std::int32_t pid, const char* folder, const char* title,
                               const std::vector<DemoDestination>& destinations, Date now, std::size_t newOwner) {
    NetTrailSession session;
    session.agent = agent;
    session.pid = pid;
    session.started = static_cast<std::uint64_t>(pid) * 100;
    session.folder = folder;
    session.title = title;
    NetTrailSessionDay day = NetTrailSessionDay::of(session);
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        const DemoDestination& d = destinations[i];
        NetTrailEntry entry = NetTrailEntry::opened(std::string(d.name), std::string(d.owner), d.asn,
                                                    secondsBefore(now, 3600.0 * static_cast<double>(i + 1)));
        entry.connections = d.connections;
        entry.rx = d.rx;
        entry.tx = d.tx;
        entry.last = secondsBefore(now, 40 + 60.0 * static_cast<double>(i));
        entry.addressCount = 1;
        if (i == newOwner) entry.newOwner = true;
        day.entries.emplace(std::string(d.name), std::move(entry));
    }
    return day;
}

}  // namespace

NetTrailDay NetTrailKeeper::demoDay(const std::string& key, bool alerts, Date now) {
    NetTrailDay day = NetTrailDay::opened(key, secondsBefore(now, 40));
    // The largest size_t, which no row index reaches.
    const std::size_t none = static_cast<std::size_t>(-1);
    NetTrailSessionDay claude = demoSession(
        "claude", 4100, "/home/owner/Projects/atlas", "Перенести сборку на новый кэш",
        {{"api.anthropic.com", "Anthropic", 399358, 412, 38'000'000, 6'100'000},
         {"github.com", "GitHub", 36459, 96, 21'500'000, 1'200'000},
         {"registry.npmjs.org", "Cloudflare", 13335, 58, 64'000'000, 310'000},
         {"pypi.org", "Fastly", 54113, 21, 12'400'000, 95'000},
         {"mirror.example-hosting.de", "Hetzner Online", 24940, 7, 3'100'000, 42'000}},
        now, alerts ? 4 : none);
    NetTrailSessionDay codex = demoSession(
        "codex", 5200, "/home/owner/Projects/harbor", "Починить тесты журнала",
        {{"api.openai.com", "OpenAI", 20473, 233, 19'000'000, 4'400'000},
         {"objects.githubusercontent.com", "GitHub", 36459, 14, 48'000'000, 60'000},
         {"files.example-cloud.fr", "OVH", 16276, 3, 900'000, 12'000}},
        now, alerts ? 2 : none);
    // The keys are taken before the sessions are moved into the map, and the alerts use them to
    // point at their session.
    const std::string claudeKey = claude.session.key();
    const std::string codexKey = codex.session.key();
    day.sessions.emplace(claudeKey, std::move(claude));
    day.sessions.emplace(codexKey, std::move(codex));
    day.other = {2210, 610'000'000, 48'000'000};
    if (alerts) {
        day.alerts.push_back({secondsBefore(now, 1800), claudeKey, "claude", "Hetzner Online", 24940,
                              std::string("mirror.example-hosting.de")});
        day.alerts.push_back({secondsBefore(now, 600), codexKey, "codex", "OVH", 16276,
                              std::string("files.example-cloud.fr")});
    }
    return day;
}
