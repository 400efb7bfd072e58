#pragma once
// The other Macs the owner paired with this one, in the order they were added, each a link
// (`Remote::MacPeer`) that asks its Mac for its status while it is up. The list is kept
// under "watchedMacs" in the application's defaults (a JSON array of the Macs' id, name
// and key, in list order) and saved after every change; a value that does not decode is
// kept as "watchedMacs.bad" and the list starts empty. The links are up only while a
// viewer watches (`startWatching` and `stopWatching` in pairs), and a link that shares a
// screen stays up until its screen ends. Lives on the GUI thread, as a child of the
// application object: one list for the whole process.

#include "RemoteCore/MacPeer.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class UserDefaults;

class MyMacs : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "watchedMacs";
    static constexpr const char* badKey = "watchedMacs.bad";

    // Why a link was not added: no pairing link of this system, or this Mac's own.
    enum class AddRefusal { notALink, ownLink };
    using Peer = std::shared_ptr<Remote::MacPeer>;

    struct Options {
        // What the links run on; none: the GUI thread, real time, no local search.
        std::function<Remote::MacPeer::Surroundings()> surroundings;
        // Looks up an environment variable (TAVRIN_SELF_PEER); none: the process's.
        std::function<std::optional<std::string>(const char*)> environment;
    };

    explicit MyMacs(Options options = {}, QObject* parent = nullptr);
    ~MyMacs() override;

    // The application's list: the one `install` made, else one made now with the default
    // options. Both need the application object, which owns the list.
    static MyMacs& shared();
    // Makes the application's list with `options` (before anything asked for it).
    static MyMacs& install(Options options);
    // For the documentation pictures: a list of the caller's holding `peers` (nothing is
    // read or saved), whose watchers bring no link up.
    static std::unique_ptr<MyMacs> preview(std::vector<Peer> peers);

    const std::vector<Peer>& peers() const { return peers_; }
    int watching() const { return watching_; }

    // A pairing link, white space around it ignored: the new Mac at the end of the list
    // (replacing every entry of the same Mac, whose links close), connected at once while
    // watched; or why it was refused, the list unchanged.
    std::variant<Peer, AddRefusal> add(const std::string& link);
    // Closes that very entry's link and removes it; the other Mac is not told.
    void forget(const Peer& peer);
    void startWatching();
    void stopWatching();
    void save();

Q_SIGNALS:
    // Entries came or went.
    void listChanged();
    // One entry's name, link state, status, route or last answer changed.
    void peerChanged(const Remote::MacPeer* peer);

private:
    explicit MyMacs(std::vector<Peer> peers);
    void restore();
    Peer make(const Remote::MacPeer::Paired& paired, std::optional<std::string> code);
    // Closes a peer's link as it leaves the list; it tells this list nothing more.
    static void release(const Peer& peer);

    Options options_;
    std::vector<Peer> peers_;
    int watching_ = 0;
    bool preview_ = false;
};
