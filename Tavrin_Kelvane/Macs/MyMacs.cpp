/*
 * Keeps the list of paired Macs, loads and saves it in the defaults, and opens or closes their
 * links as watchers come and go. `make` builds each listed peer of a real list and wires its
 * callbacks to saving, signals and the closing of an ended screen's link; `release` undoes that
 * wiring whenever a peer leaves. The watcher count ties the parts together: `add` connects a new
 * peer only while it is above zero, and the links close when it returns to zero. A preview list
 * skips loading, saving and connecting.
 */
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Text/Trimmed.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {

std::optional<UserDefaults> defaults() { return UserDefaults::open(QueueGuardSettings::suite); }

}  // namespace

MyMacs::MyMacs(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.environment) {
        options_.environment = [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        };
    }
    if (!options_.surroundings) {
        options_.surroundings = [] {
            Remote::MacPeer::Surroundings surroundings;
            // Queued, so the work runs later from the event loop of the application object's
            // thread, even when it is handed over on that same thread.
            surroundings.main = [](std::function<void()> work) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
            };
            return surroundings;
        };
    }
    restore();
}

MyMacs& MyMacs::shared() {
    // The application object's direct children serve as the registry, so no static pointer can
    // outlive the list. An empty name matches a child of any name.
    if (auto* made = QCoreApplication::instance()->findChild<MyMacs*>(QString(), Qt::FindDirectChildrenOnly)) return *made;
    return install({});
}

MyMacs& MyMacs::install(Options options) { return *new MyMacs(std::move(options), QCoreApplication::instance()); }

MyMacs::MyMacs(std::vector<Peer> peers) : peers_(std::move(peers)), preview_(true) {}

std::unique_ptr<MyMacs> MyMacs::preview(std::vector<Peer> peers) {
    return std::unique_ptr<MyMacs>(new MyMacs(std::move(peers)));
}

MyMacs::~MyMacs() {
    // Peers are shared and may outlive the list, so their links are closed here and not left to
    // the last holder.
    for (const Peer& peer : peers_) release(peer);
}

void MyMacs::release(const Peer& peer) {
    // The callbacks go before the link closes, so a change that closing causes is not reported
    // back to a list that is dropping the peer.
    peer->changed = nullptr;
    peer->renamed = nullptr;
    peer->screenEnded = nullptr;
    peer->disconnect();
}

void MyMacs::restore() {
    std::optional<UserDefaults> store = defaults();
    if (!store) return;
    const std::optional<DefaultsData> saved = store->data(key);
    if (!saved) return;
    const std::optional<std::vector<Remote::MacPeer::Paired>> list =
        Json::fromJson<std::vector<Remote::MacPeer::Paired>>(saved->bytes, Json::Form::wire);
    if (!list) {
        // Nothing is salvaged; the bytes are kept beside the list the next save writes.
        try {
            store->set(badKey, *saved);
        } catch (const DefaultsError& error) {
            std::cerr << "tavrin-kelvane: " << badKey << " not kept: " << error.what() << '\n';
        }
        return;
    }
    // A restored Mac has no pairing code, only its saved key. Nothing connects yet; that waits for
    // `startWatching`.
    for (const Remote::MacPeer::Paired& paired : *list) peers_.push_back(make(paired, std::nullopt));
}

MyMacs::Peer MyMacs::make(const Remote::MacPeer::Paired& paired, std::optional<std::string> code) {
    Peer peer = Remote::MacPeer::make(paired, std::move(code), RemoteIdentity::viewerKey(), RemoteIdentity::deviceName(),
                                      Remote::LinkFlavor::main, options_.surroundings());
    QPointer<MyMacs> self(this);
    // The callbacks are stored in the peer itself, so a shared pointer in them would form a cycle
    // and the peer would never be freed. The list is held weakly too, since a peer can outlast it.
    std::weak_ptr<Remote::MacPeer> weak = peer;
    peer->renamed = [self](const Remote::MacPeer::Paired&) {
        if (self) self->save();
    };
    peer->screenEnded = [self, weak] {
        const Peer held = weak.lock();
        // `stopWatching` spares a link that shares a screen; with nobody watching, this is where
        // that link is finally closed.
        if (self && held && self->watching_ == 0) held->disconnect();
    };
    peer->changed = [self, weak] {
        const Peer held = weak.lock();
        if (self && held) Q_EMIT self->peerChanged(held.get());
    };
    return peer;
}

std::variant<MyMacs::Peer, MyMacs::AddRefusal> MyMacs::add(const std::string& link) {
    const std::optional<Remote::PairingInfo> pairing =
        Remote::PairingInfo::parse(std::string(Text::trimmedWhiteSpace(link)), Remote::LinkFlavor::main);
    if (!pairing) return AddRefusal::notALink;
    if (pairing->macID == RemoteIdentity::macID() && options_.environment("TAVRIN_SELF_PEER") != "1")
        return AddRefusal::ownLink;
    // Every earlier entry of that Mac goes, each with its link closed.
    std::erase_if(peers_, [&](const Peer& peer) {
        if (peer->id() != pairing->macID) return false;
        release(peer);
        return true;
    });
    Peer peer = make({pairing->macID, pairing->macName, pairing->key}, pairing->code);
    peers_.push_back(peer);
    save();
    // Watchers already here called `startWatching` before this peer existed, so it has to be
    // connected separately.
    if (watching_ > 0) peer->connect();
    Q_EMIT listChanged();
    return peer;
}

void MyMacs::forget(const Peer& given) {
    const Peer peer = given;  // the caller's may be an entry of the list
    release(peer);
    std::erase(peers_, peer);
    save();
    Q_EMIT listChanged();
}

void MyMacs::startWatching() {
    ++watching_;
    if (preview_) return;
    // Runs on every call, not just when the count leaves zero, so a later watcher also asks
    // dropped links to connect.
    for (const Peer& peer : peers_) peer->connect();
}

void MyMacs::stopWatching() {
    // The floor matters after an unmatched stop: at -1 the next start would give 0, and `add`
    // would then leave a new Mac unconnected although someone watches.
    watching_ = std::max(watching_ - 1, 0);
    if (watching_ > 0) return;
    for (const Peer& peer : peers_)
        if (!peer->screenActive()) peer->disconnect();
}

void MyMacs::save() {
    if (preview_) return;
    std::vector<Remote::MacPeer::Paired> list;
    for (const Peer& peer : peers_) list.push_back(peer->paired());
    std::optional<UserDefaults> store = defaults();
    const std::optional<std::string> json = Json::toJson(list, Json::Form::wire);
    try {
        // Thrown here only to share the report below; a failed save keeps the list in memory and
        // the program running.
        if (!store) throw DefaultsError("the settings document cannot be opened");
        store->set(key, DefaultsData{json.value_or("[]")});
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: " << key << " not saved: " << error.what() << '\n';
    }
}
