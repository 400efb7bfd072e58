#pragma once
// The link to one other paired Mac. It looks for that Mac on the local network and takes the relay
// when nothing is found within 2.5 seconds, opens a secure channel to it as initiator with its known
// static key, asks for its status every 3 seconds once the handshake is complete, forwards the
// owner's quit and stop requests, and reconnects 5 seconds after a drop for as long as the owner
// wants the link up. The same object carries screen streams: a loopback listener whose every
// viewer connection becomes one stream over the channel.
//
// Everything but the screen bytes runs on the owner's "main thread": a work queue given to the
// peer, with timers from a scheduler given to it. The network work (the channel, the screen
// listener and viewer connections) runs on the peer's own link queue, "mac.peer", and is handed
// to the main queue before it touches the peer. Every event carries the generation of the channel
// that sent it: one from a channel that has since been replaced is ignored.

#include "Platform/Crypto.hpp"
#include "Platform/WorkQueue.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "RemoteCore/Scheduler.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteScreen.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Discovery {
class Registry;
class Handle;
}  // namespace Discovery

namespace Remote {

class LinkQueue;
class SecureChannel;
class ScreenStreams;
class ScreenListener;
class ScreenViewer;

class MacPeer : public std::enable_shared_from_this<MacPeer> {
public:
    // One paired Mac: its link id (its TXT `id` and its name at the relay), the name shown and its
    // static public key (32 raw bytes; base64 text in JSON).
    struct Paired {
        std::string macID;
        std::string macName;
        std::string macKey;

        bool operator==(const Paired&) const = default;
    };

    struct State {
        enum class Kind { failed, searching, connecting, connected, rejected };
        Kind kind = Kind::searching;
        std::string reason;  // failed only

        static State failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
        static State of(Kind kind) { return {kind, {}}; }
        friend bool operator==(const State& a, const State& b) {
            return a.kind == b.kind && (a.kind != Kind::failed || a.reason == b.reason);
        }
        // "searching", "connected", "failed(Mac offline)", …
        std::string text() const;
    };

    // A port and no refusal, or no port and a refusal.
    using ScreenAnswer = std::function<void(std::optional<std::uint16_t> port, std::optional<RemoteScreen::Refusal>)>;

    // What the peer runs on and looks with.
    struct Surroundings {
        WorkQueue main;                                 // the owner's thread; required
        std::shared_ptr<Scheduler> scheduler;           // absent: real time
        std::shared_ptr<Discovery::Registry> discovery;  // absent: the local network finds nothing
        // Looks up an environment variable (TAVRIN_PEER_RELAY); absent: the process's environment.
        std::function<std::optional<std::string>(const std::string&)> environment;
        std::string relayCA;                    // trust anchors for a wss relay; empty: the system's
        std::filesystem::path procRoot = "/proc";  // where a viewer's owner is looked up
        std::optional<std::uint32_t> viewerUid;    // the user whose viewers are taken; absent: ours
        std::chrono::milliseconds handshakeDeadline{15'000};
    };

    static std::shared_ptr<MacPeer> make(Paired paired, std::optional<std::string> pendingCode,
                                         Crypto::X25519Key staticKey, std::string deviceName, LinkFlavor flavor,
                                         Surroundings surroundings);
    // The peer of a pairing link: its Mac, with its code presented at the first handshake.
    static std::shared_ptr<MacPeer> make(const PairingInfo& pairing, Crypto::X25519Key staticKey,
                                         std::string deviceName, LinkFlavor flavor, Surroundings surroundings);
    ~MacPeer();
    MacPeer(const MacPeer&) = delete;
    MacPeer& operator=(const MacPeer&) = delete;

    // Everything below is for the main thread only.

    const std::string& id() const { return id_; }
    const Paired& paired() const { return paired_; }
    const State& state() const { return state_; }
    const std::optional<RemoteStatus>& status() const { return status_; }
    bool viaRelay() const { return viaRelay_; }
    const std::optional<RemoteResult>& notice() const { return notice_; }
    // A listener is open or a stream is.
    bool screenActive() const;

    // One of the five properties above (paired, state, status, viaRelay, notice) changed.
    std::function<void()> changed;
    std::function<void(const Paired&)> renamed;
    std::function<void()> ready;
    std::function<void(bool)> registered;
    // Control messages this link does not handle itself.
    std::function<void(const Term::TermMessage&)> received;
    // The idle timer closed the screen listener.
    std::function<void()> screenEnded;

    // For the documentation pictures: the link as if it stood in `state` with `status`, directly
    // or through the relay; it never connects from then on.
    void preview(State state, std::optional<RemoteStatus> status, bool viaRelay);

    // Starts an attempt unless one is under way.
    void connect();
    // Takes the link down and keeps it down.
    void disconnect();
    // The requests return at once and never fail; without a channel they do nothing.
    void requestStatus();
    void quit(const RemoteApp& app, bool force);
    void stop(const RemoteTask& task);
    void send(Term::TermFrame frame);
    // Asks the Mac whether it can share its screen and answers once, on the main thread, with the
    // port of a loopback listener for the viewer, or a refusal.
    void openScreen(ScreenAnswer answer);

private:
    struct Route {
        bool relay = false;
        std::string host;  // tcp
        std::uint16_t port = 0;
    };
    struct Event;
    // A timer kept in a field: the token of its current run, if any.
    struct Timer {
        std::optional<Scheduler::Token> token;
    };

    MacPeer(Paired paired, std::optional<std::string> pendingCode, Crypto::X25519Key staticKey, std::string deviceName,
            LinkFlavor flavor, Surroundings surroundings);

    void onMain(std::function<void(MacPeer&)> work);
    void schedule(Timer MacPeer::*timer, std::chrono::milliseconds delay, void (MacPeer::*fire)());
    void invalidate(Timer& timer);
    void setState(State state);

    void open(const Route& route);
    void handle(const Event& event);
    void handleReady(const std::string& peerHello);
    void handleClosed(const std::optional<std::string>& reason);
    void handleControl(const Term::TermMessage& message);
    void pollStatus();
    void fallBackToRelay();
    void sendControl(const Term::TermMessage& message);

    // Screens.
    void handleScreenReply(const Term::TermMessage& message);
    void probeAnswered(std::optional<RemoteScreen::Refusal> refusal, const ScreenAnswer& answer);
    void probeTimedOut(const std::string& probeID);
    void startScreenListener(ScreenAnswer answer);
    void listenerChanged(bool ready, const std::shared_ptr<ScreenListener>& listener);
    void acceptViewer(std::shared_ptr<ScreenViewer> viewer);
    void viewerEnded(const std::string& streamID);
    void scheduleScreenIdle();
    void screenIdleFired();
    void stopScreens();
    void answerProbe(std::optional<RemoteScreen::Refusal> refusal);
    void closeScreenListener();

    // The owner's main queue, closed when the peer goes.
    struct Gate {
        std::recursive_mutex mutex;
        bool open = true;
        WorkQueue main;
    };

    std::shared_ptr<Gate> gate_;
    std::string id_;
    Paired paired_;
    State state_;
    std::optional<RemoteStatus> status_;
    bool viaRelay_ = false;
    std::optional<RemoteResult> notice_;
    Crypto::X25519Key staticKey_;
    std::string deviceName_;
    LinkFlavor flavor_;
    Surroundings around_;
    std::shared_ptr<LinkQueue> queue_;
    std::optional<std::string> pendingCode_;
    std::shared_ptr<SecureChannel> channel_;
    std::uint64_t generation_ = 0;  // of the current attempt and its channel
    bool searching_ = false;        // browsing, with the relay fallback pending
    std::unique_ptr<Discovery::Handle> browser_;
    Timer fallback_;
    Timer poll_;
    Timer retry_;
    bool active_ = false;
    bool previewed_ = false;
    std::shared_ptr<ScreenListener> screenListener_;
    bool screenListenerReady_ = false;  // it has told its port
    std::shared_ptr<ScreenStreams> screen_;
    std::optional<std::pair<std::string, ScreenAnswer>> screenProbe_;
    ScreenAnswer screenWaiting_;
    Timer screenIdle_;
};

// The record of a paired Mac as the owner keeps it (all three keys required).
void jsonEncode(Json::Writer& w, const MacPeer::Paired& paired);
void jsonDecode(const Json::Value& v, MacPeer::Paired& paired);

}  // namespace Remote
