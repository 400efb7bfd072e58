/*
 * Turns samples of the VPN tunnels into a list of live ones, recorded drops, notices, pushes and
 * an idle lock. update() drives it: the watch compares the reading with its sessions, record()
 * handles each drop and may start sendPush(), and applyKeepAwake() then fits the lock to the new
 * state. The clock, log, lock and push are reached through hooks_, which withDefaults() completes
 * before anything else uses them.
 */
#include "Tavrin_Kelvane/VPN/VPNController.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/LogindInhibitor.hpp"
#include "Platform/SystemSleep.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"
#include "Tavrin_Kelvane/VPN/VPNDropsFile.hpp"
#include "Tavrin_Kelvane/VPN/VPNTexts.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

constexpr std::string_view keepAwakeKey = "vpnKeepAwake";
constexpr std::string_view notifyKey = "vpnNotify";
constexpr std::string_view ignoredKey = "vpnIgnored";
constexpr int retryMilliseconds = 20'000;

// A device that has stored no choice counts as wanting VPN pushes.
bool wantsVPN(const RemotePushRegistration& device) { return device.vpn.value_or(true); }

// Fills only the hooks left empty. `notice` gets no default, so record() tests it before the call.
VPNController::Hooks withDefaults(VPNController::Hooks hooks, QObject* owner) {
    if (!hooks.now) hooks.now = [] { return Clock::now(); };
    if (hooks.dropsFile.empty()) hooks.dropsFile = VPNDropsFile::defaultFile();
    if (!hooks.log) hooks.log = [](const VantorStore::Action& action) { VantorStore::log(action); };
    if (!hooks.takeIdleLock) {
        hooks.takeIdleLock = [] {
            return LogindInhibitor::take(SystemSleep::systemBusAddress(),
                                         {"idle", "Tavrin Kelvane", "Tavrin Kelvane: a VPN is connected", "block"});
        };
    }
    if (!hooks.pushWanted) {
        hooks.pushWanted = [] {
            std::size_t wanted = 0;
            // Counts with the same test the send below uses, so sendPush() can compare devices
            // wanted with devices accepted.
            for (const auto& [device, registration] : PushNotifier::registrations())
                if (wantsVPN(registration)) ++wanted;
            return wanted;
        };
    }
    if (!hooks.remoteEnabled) hooks.remoteEnabled = [] { return RemoteIdentity::isEnabled(); };
    if (!hooks.machineName) hooks.machineName = [] { return RemoteIdentity::deviceName(); };
    if (!hooks.push) {
        hooks.push = [owner](VPNController::PushRequest request) {
            QPointer<QObject> alive(owner);
            PushNotifier::sendCounted(
                "vpn", std::nullopt, wantsVPN,
                [build = request.build](AppLanguage language) {
                    const auto [title, body] = build(language);
                    return PushMessage{"vpn", title, body, std::nullopt, std::nullopt};
                },
                // The count comes back on another thread, and the controller may go meanwhile:
                // it is handed to the application and the controller looked for on the GUI
                // thread only.
                [alive, done = request.done](std::size_t accepted) {
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, done, accepted] {
                        if (alive && done) done(accepted);
                    }, Qt::QueuedConnection);
                });
        };
    }
    if (!hooks.later) {
        // With `owner` as context the timer does not fire once the controller is gone.
        hooks.later = [owner](std::function<void()> retry) { QTimer::singleShot(retryMilliseconds, owner, retry); };
    }
    return hooks;
}

}  // namespace

VPNController::VPNController(Hooks hooks, QObject* parent) : QObject(parent), hooks_(withDefaults(std::move(hooks), this)) {
    // Needs hooks_ complete, since the path may be one of the defaults.
    drops_ = VPNDropsFile::load(hooks_.dropsFile);
    keepAwake_ = StoredOptions::flag(keepAwakeKey, false);
    notify_ = StoredOptions::flag(notifyKey, true);
    for (const std::string& name : SettingsDefaults::texts(ignoredKey)) ignored_.insert(name);
}

VPNController::~VPNController() {
    if (lock_ >= 0) ::close(lock_);
}

void VPNController::update(const VPNDetect::Reading& reading, std::optional<bool> onAC) {
    const Date now = hooks_.now();
    // No battery reads as being on power, so a desktop machine can hold the lock.
    onPower_ = onAC.value_or(true);
    VPNDetect::Reading watched = reading;
    std::erase_if(watched.tunnels, [this](const VPNTunnel& t) { return ignored_.contains(t.name); });
    const VPNWatch::Update found = watch_.update(watched, drops_, now);
    for (const std::string& name : found.up) hooks_.log({now, "vantor", "vpn_up", 0, name, ""});
    for (const VPNDrop& drop : found.drops) record(drop);
    std::vector<Up> up;
    for (const auto& [name, session] : watch_.sessions) up.push_back({session.name, session.since});
    // Sorted by name so that the comparison with up_ sees real changes and not a different order.
    std::ranges::sort(up, [](const Up& a, const Up& b) { return a.name < b.name; });
    const bool upChanged = up != up_;
    if (upChanged) up_ = std::move(up);
    // Taken before applyKeepAwake() so the lock's change can be seen; a sample that alters neither
    // tunnels, drops nor lock emits nothing.
    const bool wasHolding = holding();
    applyKeepAwake();
    if (upChanged || !found.drops.empty() || wasHolding != holding()) Q_EMIT changed();
}

void VPNController::willSleep() { watch_.willSleep(hooks_.now()); }
void VPNController::didWake() { watch_.didWake(hooks_.now()); }

// Takes or releases the lock so that it fits the present conditions; calling it again changes
// nothing once it does. logind keeps an inhibitor for as long as its descriptor is open, so
// closing it is the release. A refused lock leaves lock_ at -1, and the next call tries again.
void VPNController::applyKeepAwake() {
    const bool wanted = keepAwake_ && !stopped_ && onPower_ && !watch_.sessions.empty();
    if (wanted && lock_ < 0) {
        if (const std::optional<int> fd = hooks_.takeIdleLock()) lock_ = *fd;
    } else if (!wanted && lock_ >= 0) {
        ::close(lock_);
        // Without this the destructor would close the same number again, which may by then belong
        // to another file.
        lock_ = -1;
    }
}

void VPNController::record(const VPNDrop& drop) {
    // Newest first, so the cut below drops the oldest.
    drops_.insert(drops_.begin(), drop);
    if (drops_.size() > VPNDropsFile::kept) drops_.resize(VPNDropsFile::kept);
    VPNDropsFile::save(hooks_.dropsFile, drops_);
    // A negative length becomes 0 and fractions are cut off: 59.9 s is logged as 59.
    const auto lasted = static_cast<std::int64_t>(std::max(0.0, drop.lasted));
    hooks_.log({drop.date, "vantor", "vpn_drop", 0, drop.name,
                std::string(rawValue(drop.cause)) + " " + std::to_string(lasted)});
    // Returns before pushed_ is touched, so a drop met with notices off starts no quiet time.
    if (!notify_) return;
    // Quiet time runs from the last announced drop of the same tunnel. After one at 0 s, drops at
    // 200 s and 300 s are recorded silently and one at 301 s is announced; the silent ones do not
    // extend it.
    if (const auto last = pushed_.find(drop.name);
        last != pushed_.end() && std::chrono::duration<double>(drop.date - last->second).count() <= quietAfterAnnounce)
        return;
    pushed_[drop.name] = drop.date;
    if (hooks_.notice) hooks_.notice(VPNTexts::noticeTitle(drop.name), VPNTexts::explanation(drop));
    // A new round for this tunnel makes retries still waiting for its earlier drop stop in
    // sendPush().
    const int round = ++pushRound_[drop.name];
    sendPush(drop, 0, round);
}

// The switches, the device count and the round are read anew on each attempt, so turning notices
// or remote access off also ends the retries.
void VPNController::sendPush(const VPNDrop& drop, int attempt, int round) {
    if (!notify_ || !hooks_.remoteEnabled()) return;
    const std::size_t wanted = hooks_.pushWanted();
    if (wanted == 0) return;
    const auto current = pushRound_.find(drop.name);
    if (current == pushRound_.end() || current->second != round) return;
    const std::string machine = hooks_.machineName();
    QPointer<VPNController> alive(this);
    hooks_.push({[machine, drop](AppLanguage language) {
                     const VPNTexts::Push texts = VPNTexts::push(language, machine, drop.name, drop.lasted);
                     return std::pair{texts.title, texts.body};
                 },
                 [alive, drop, attempt, round, wanted](std::size_t accepted) {
                     // Attempts count from 0, so with 9 allowed the one numbered 8 is the last. If
                     // 3 devices want the push and 2 accept, another attempt follows.
                     if (!alive || accepted >= wanted || attempt + 1 >= pushAttempts) return;
                     alive->hooks_.later([alive, drop, attempt, round] {
                         if (alive) alive->sendPush(drop, attempt + 1, round);
                     });
                 }});
}

void VPNController::stop() {
    // Nothing clears this flag, so a later update() cannot take the lock again.
    stopped_ = true;
    const bool wasHolding = holding();
    applyKeepAwake();
    if (wasHolding != holding()) Q_EMIT changed();
}

void VPNController::ignore(const std::string& name) {
    ignored_.insert(name);
    SettingsDefaults::setTexts(ignoredKey, {ignored_.begin(), ignored_.end()});
    // update() now hides this tunnel from the watch; a session left there would look like one that
    // went down.
    watch_.forget(name);
    std::erase_if(up_, [&](const Up& u) { return u.name == name; });
    // It may have been the last tunnel up, in which case the lock goes at once and not at the next
    // sample.
    applyKeepAwake();
    Q_EMIT changed();
}

// The tunnels themselves come back with the next update(), when the filter lets them through.
void VPNController::watchAll() {
    ignored_.clear();
    SettingsDefaults::remove(ignoredKey);
    Q_EMIT changed();
}

void VPNController::setKeepAwake(bool on) {
    keepAwake_ = on;
    StoredOptions::setFlag(keepAwakeKey, on);
    applyKeepAwake();
    Q_EMIT changed();
}

void VPNController::setNotify(bool on) {
    notify_ = on;
    StoredOptions::setFlag(notifyKey, on);
    Q_EMIT changed();
}

// The watch's sessions stay as they are, so a later update() puts the live tunnels back into up_.
void VPNController::setPreview(std::vector<Up> up, std::vector<VPNDrop> drops) {
    up_ = std::move(up);
    drops_ = std::move(drops);
    Q_EMIT changed();
}
