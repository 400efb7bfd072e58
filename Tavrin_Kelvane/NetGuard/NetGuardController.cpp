/*
 * Keeps the GUI's copies of the guard's status, configuration and history in step with a runner
 * that works on its own threads. Runner callbacks are queued onto the controller's thread, where
 * they replace the copies, emit `changed` and may lead to log entries, pushes and notices. User
 * commands go the other way: each edits a copy of the configuration and hands it to `applyConfig`,
 * which publishes it, passes it to the runner and reads the runner's version back a little later.
 * In preview mode there is no runner, so commands change only the copies held here.
 */
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"
#include "VantorCore/Fans/FanController.hpp"
#include "VantorCore/NetGuard/NetGuardMachine.hpp"
#include "VantorCore/NetGuard/NetGuardProbe.hpp"
#include "VantorCore/NetGuard/NetGuardRunner.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QTimer>

#include <algorithm>
#include <iostream>
#include <limits>
#include <mutex>

// The runner's threads reach the controller only through this, and not at all once the
// controller is gone. The rank function holds it, never the controller.
struct NetGuardController::Link {
    std::mutex mutex;
    NetGuardController* controller = nullptr;

    // Runs `work` on the controller's thread; false when the controller is gone.
    template <class F> bool post(F work) {
        // The lock covers both the check and the queueing, so the destructor, which clears the
        // pointer under the same mutex, cannot slip in between. `work` is only queued here and
        // runs later without this lock; true therefore means queued, not done.
        std::lock_guard lock(mutex);
        if (!controller) return false;
        QMetaObject::invokeMethod(controller, std::move(work), Qt::QueuedConnection);
        return true;
    }
};

namespace {

constexpr double hour = 3600;

Date later(Date date, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(date) + seconds); }

}  // namespace

NetGuardController::NetGuardController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), link_(std::make_shared<Link>()) {
    // The defaults are filled in before the preview return because the pause and pin commands call
    // `now` in preview too.
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.log) options_.log = [](const VantorStore::Action& action) { VantorStore::log(action); };
    if (options_.preview) return;
    link_->controller = this;

    NetGuardEnvironment environment;
    if (options_.environment) {
        environment = options_.environment();
    } else {
        NetGuardMachine::Options machine;
        machine.portalHost = NetGuardProbe::portalHostSetting();
        environment = NetGuardMachine::environment(machine, nullptr);
    }
    // Ranking goes through the monitor's fan controller, which lives on the GUI thread; its
    // reply may come back on any thread and goes to the runner as it comes.
    environment.rank = [link = link_](const std::vector<std::string>& interfaces, std::function<void(bool)> reply) {
        // The reply is shared because two paths may need it: the queued work, or the refusal below
        // when nothing could be queued.
        auto answer = std::make_shared<std::function<void(bool)>>(std::move(reply));
        const bool posted = link->post([link, interfaces, answer] {
            NetGuardController* controller = link->controller;
            FanController* fans = controller && controller->options_.fans ? controller->options_.fans() : nullptr;
            if (!fans) {
                if (*answer) (*answer)(false);
                return;
            }
            fans->setLastRank(interfaces, *answer);
        });
        if (!posted && *answer) (*answer)(false);
    };
    const std::filesystem::path directory =
        options_.directory.empty() ? VantorStore::directory() : options_.directory;
    runner_ = std::make_unique<NetGuardRunner>(std::move(environment), directory);
    // The callbacks capture the link rather than `this`, and are set before `start()` so that the
    // first reports already have a receiver.
    runner_->onStatus([link = link_](const NetGuardStatus& status) {
        link->post([link, status] {
            if (link->controller) link->controller->statusChanged(status);
        });
    });
    runner_->onEvent([link = link_](const NetGuardHistoryEntry& entry) {
        link->post([link, entry] {
            if (link->controller) link->controller->eventHappened(entry);
        });
    });
    // Until the first status arrives, the pane has the runner's configuration and history, and a
    // status of which only `enabled` is filled in.
    config_ = runner_->config();
    history_ = runner_->events();
    status_.enabled = config_.enabled;
    runner_->start();
}

// The pointer is cleared first, so late callbacks find no controller. The lock is released before
// the runner is destroyed, because a runner thread may be waiting for it in `post`.
NetGuardController::~NetGuardController() {
    {
        std::lock_guard lock(link_->mutex);
        link_->controller = nullptr;
    }
    runner_.reset();
}

void NetGuardController::update() {
    if (!runner_) return;
    NetGuardConfig current = runner_->config();
    if (current != config_) {
        config_ = std::move(current);
        Q_EMIT changed(Published::config);
    }
    // The helper's state is refreshed only while the guard is enabled.
    if (!config_.enabled || !options_.fans) return;
    if (FanController* fans = options_.fans()) fans->refreshHelperState(options_.now());
}

// The runner is stopped before the rank is cleared, so that it does not ask for a new ranking
// afterwards. A disabled guard leaves both alone.
void NetGuardController::releaseRank() {
    if (!runner_ || !config_.enabled) return;
    runner_->stop();
    if (FanController* fans = options_.fans ? options_.fans() : nullptr) fans->clearLastRank();
}

void NetGuardController::refreshFromRunner() { update(); }

// An unchanged configuration ends here, with no signal and no runner call. Otherwise `config_` is
// set before the signal, so receivers already read the new values.
void NetGuardController::applyConfig(NetGuardConfig changedConfig) {
    if (changedConfig == config_) return;
    config_ = changedConfig;
    Q_EMIT changed(Published::config);
    if (!runner_) return;
    runner_->retry();
    runner_->set(std::move(changedConfig));
    // The delayed `update()` adopts whatever the runner then holds, if it differs from what was
    // published. With `this` as context, the timer does not fire into a destroyed controller.
    QTimer::singleShot(refreshAfterCommandMs, this, [this] { refreshFromRunner(); });
}

void NetGuardController::pauseForHour() {
    NetGuardConfig c = config_;
    c.paused = true;
    // A pause begun at second 1000 ends at second 4600.
    c.pausedUntil = later(options_.now(), hour);
    applyConfig(std::move(c));
}

void NetGuardController::pauseUntilResumed() { setPaused(true); }
void NetGuardController::resume() { setPaused(false); }

void NetGuardController::setPaused(bool paused) {
    NetGuardConfig c = config_;
    c.paused = paused;
    // Cleared in both directions: a pause without an end must not inherit an earlier deadline, and
    // resuming must not leave one behind.
    c.pausedUntil.reset();
    applyConfig(std::move(c));
}

void NetGuardController::pinForHour(const std::string& link) {
    NetGuardConfig c = config_;
    c.pinned = link;
    c.pinnedUntil = later(options_.now(), hour);
    applyConfig(std::move(c));
}

void NetGuardController::pinUntilReleased(const std::string& link) {
    NetGuardConfig c = config_;
    c.pinned = link;
    c.pinnedUntil.reset();
    applyConfig(std::move(c));
}

void NetGuardController::unpin() {
    NetGuardConfig c = config_;
    c.pinned.reset();
    c.pinnedUntil.reset();
    applyConfig(std::move(c));
}

// The edit works on a copy, since `applyConfig` compares with the old `config_` to notice a
// change. An unknown id changes nothing.
void NetGuardController::updateLink(const std::string& link, const std::function<void(NetGuardLink&)>& edit) {
    NetGuardConfig c = config_;
    auto found = std::find_if(c.links.begin(), c.links.end(), [&](const NetGuardLink& l) { return l.id == link; });
    if (found == c.links.end()) return;
    edit(*found);
    applyConfig(std::move(c));
}

void NetGuardController::swapLinks(const std::string& first, const std::string& second) {
    if (first == second) return;
    NetGuardConfig c = config_;
    auto at = [&](const std::string& id) {
        return std::find_if(c.links.begin(), c.links.end(), [&](const NetGuardLink& l) { return l.id == id; });
    };
    auto a = at(first);
    auto b = at(second);
    if (a == c.links.end() || b == c.links.end()) return;
    // Only the two entries trade places: swapping A and C in A, B, C gives C, B, A.
    std::iter_swap(a, b);
    applyConfig(std::move(c));
}

void NetGuardController::updateConfig(const std::function<void(NetGuardConfig&)>& edit) {
    NetGuardConfig c = config_;
    edit(c);
    applyConfig(std::move(c));
}

// All three copies are replaced before the first signal, so a receiver does not see new status
// beside old history.
void NetGuardController::preview(NetGuardStatus status, NetGuardConfig config,
                                 std::vector<NetGuardHistoryEntry> history) {
    status_ = std::move(status);
    config_ = std::move(config);
    history_ = std::move(history);
    for (Published p : {Published::status, Published::config, Published::history}) Q_EMIT changed(p);
}

void NetGuardController::notice(const QString& body, const QString& identifier) {
    if (options_.notify) options_.notify(QStringLiteral("Интернет-сторож"), body, identifier);
}

void NetGuardController::statusChanged(const NetGuardStatus& status) {
    NetGuardStatus undated = status;
    // The old date is borrowed for the comparison, so a status that differs only in its date is
    // neither stored nor published.
    undated.date = status_.date;
    if (undated != status_) {
        status_ = status;
        Q_EMIT changed(Published::status);
    }
    // Runs even for an unchanged status, because a new limit in the configuration can make a
    // warning due.
    warnAboutPaidUsage(status);
}

void NetGuardController::warnAboutPaidUsage(const NetGuardStatus& status) {
    const std::int64_t limit = config_.monthlyWarningMB;
    if (limit <= 0) return;
    for (const NetGuardLinkStatus& link : status.links) {
        if (!link.metered || !link.usage) continue;
        // Megabytes are decimal and reaching the limit counts: with a limit of 500, 500,000,000
        // bytes warns and 499,999,999 does not. Multiplying as doubles avoids integer overflow for
        // huge limits.
        if (static_cast<double>(link.usage->monthBytes) < static_cast<double>(limit) * 1'000'000) continue;
        // The key joins link, month and limit, so a link is warned about again in a new month or
        // after the limit is changed.
        const std::string key = link.service.id + " " + link.usage->month + " " + std::to_string(limit);
        std::optional<UserDefaults> defaults = options_.defaultsFolder
                                                   ? UserDefaults::open(options_.defaultsDomain, *options_.defaultsFolder)
                                                   : UserDefaults::open(options_.defaultsDomain);
        if (!defaults) return;
        std::vector<std::string> warned = defaults->texts("netGuardWarned");
        if (std::find(warned.begin(), warned.end(), key) != warned.end()) continue;
        warned.push_back(key);
        // Drops the oldest keys from the front, keeping the newest `warnedKeep`.
        if (warned.size() > warnedKeep) warned.erase(warned.begin(), warned.end() - warnedKeep);
        try {
            defaults->set("netGuardWarned", DefaultsTexts{warned});
        } catch (const DefaultsError& e) {
            // Not remembered: the warning is given now and may come again.
            std::cerr << "tavrin-kelvane: the paid-link warning is not remembered: " << e.what() << "\n";
        }
        const std::uint64_t bytes =
            std::min<std::uint64_t>(link.usage->monthBytes, std::numeric_limits<std::int64_t>::max());
        notice(QString::fromStdString("Платное подключение «" + link.service.name + "»: за месяц " +
                                      formatDecimalBytes(bytes)),
               QStringLiteral("netguard-paid"));
    }
}

void NetGuardController::eventHappened(const NetGuardHistoryEntry& entry) {
    // The whole list is read again instead of appending the entry, so it matches what the runner
    // keeps.
    history_ = runner_ ? runner_->events() : history_;
    Q_EMIT changed(Published::history);
    const NetGuardEvent::Kind kind = entry.event.kind;
    // The entry names the link switched to, else the one left, else nothing. Manual events are
    // logged as well, though they are neither pushed nor shown.
    options_.log(VantorStore::Action{entry.event.date, "vantor", "net_" + std::string(rawValue(kind)), 0,
                                     entry.toName ? *entry.toName : entry.fromName.value_or(""), ""});
    if (kind != NetGuardEvent::Kind::manual && options_.push) options_.push(entry);
    bool shown = false;
    switch (kind) {
    case NetGuardEvent::Kind::failover: shown = config_.notifySwitch; break;
    case NetGuardEvent::Kind::back: shown = config_.notifyBack; break;
    case NetGuardEvent::Kind::allDown:
    // Losing all links and getting one back share a single switch, `notifyDown`. These switches
    // govern only the notice, not the log or the push.
    case NetGuardEvent::Kind::restored: shown = config_.notifyDown; break;
    case NetGuardEvent::Kind::manual: shown = false; break;
    }
    if (!shown) return;
    notice(QString::fromStdString(NetGuardTexts::switchNotice(entry.event, entry.fromName.value_or(""),
                                                              entry.toName.value_or(""), entry.bytes)),
           QStringLiteral("netguard"));
}
