#pragma once
// A small end point for the owner's paired phones in the notch flavour: a TCP listener
// announced as "_lintra._tcp" with this machine's link id, and a listen session at the relay
// through which phones reach it from elsewhere. It admits only paired devices (or one with
// the open pairing's code), answers the AI page, push registrations and test pushes, and
// gives way to the product's own remote access when told so.
//
// Everything runs on one serial queue ("notch.gateway"): a step every 3 s decides whether to
// run, brings the listener and the relay session up or down, closes the links of devices no
// longer paired and publishes the state when it changed. Callbacks given to it run on that
// queue; set them before start().
//
// A handshake's first message carries nothing fresh: anyone who saw a paired phone's
// handshake can send it again and be answered, without holding any key. So a link counts
// among the links only once a transport message from the phone has decrypted, which proves
// that it holds the handshake's ephemeral key; until then it is pending, whether or not it
// has been answered, it is closed at the handshake deadline, and the pending ones are capped.

#include "LinkCore/PushMessage.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Discovery.hpp"
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Remote {
class LinkQueue;
class MessagePipe;
class SecureChannel;
class WebSocketPipe;
}  // namespace Remote
namespace Term {
struct TermMessage;
}

class NotchGateway : public std::enable_shared_from_this<NotchGateway> {
public:
    struct State {
        bool on = false;         // remote access is switched on
        bool yielding = false;   // on, but standing down for the product's own remote access
        bool listening = false;  // a listener exists
        bool relay = false;      // the relay answered since its session opened
        std::int64_t links = 0;  // links whose phone has proved its key
        bool operator==(const State&) const = default;
    };

    // Runs `work` after `delay`, from any thread; the gateway then hops to its queue.
    using After = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    // What a host (or a test) gives the gateway; each default is what a real host uses.
    struct Options {
        std::shared_ptr<Discovery::Registry> discovery;  // Avahi on the system bus
        std::string listenHost = "0.0.0.0";              // the listener's address
        std::string caFile;                              // trust for a wss relay; the system's when empty
        std::function<Date()> now;                       // the wall clock
        After after;                                     // the queue's own timer
        std::chrono::milliseconds pongDeadline{30'000};  // a ping without its pong by then fails
        PushNotifier::Transport transport;               // the relay's HTTP
    };

    static constexpr std::chrono::milliseconds stepPeriod{3'000};
    static constexpr std::chrono::milliseconds handshakeDeadline{15'000};
    static constexpr std::size_t pendingLimit = 15;  // links not yet proved beyond the new one
    static constexpr std::size_t linksInAll = 64;    // links that have proved themselves
    static constexpr std::size_t largestRelayMessage = 0x100000;
    static constexpr std::chrono::milliseconds pingPeriod{30'000};
    static constexpr double firstRetry = 2.0, lastRetry = 60.0;  // seconds

    static std::shared_ptr<NotchGateway> make();
    static std::shared_ptr<NotchGateway> make(Options options);
    ~NotchGateway();
    NotchGateway(const NotchGateway&) = delete;
    NotchGateway& operator=(const NotchGateway&) = delete;

    // The AI page answered to "vantor.ai"; by default an empty one made now.
    std::function<RemoteAI()> ai;
    // Whether to give way to the product's own remote access (by default yes) and whether
    // that is on (by default productRemoteOn()).
    std::function<bool()> yields;
    std::function<bool()> kelvane;
    bool useRelay = true;
    bool advertise = true;
    std::function<void(State)> onState;

    // Starts (or restarts) the step: now, then every 3 s.
    void start();
    // One step, soon.
    void refresh();
    // Stops the step, the listener and the relay session and closes every link; the gateway
    // stays down until start() or refresh(). Not from the gateway's own queue.
    void stop();
    State state() const;
    std::optional<std::uint16_t> boundPort() const;
    // When a relay session that ended is tried again at the earliest; absent while one is
    // open or none has failed.
    std::optional<Date> nextRelayAttempt() const;

    // Remote access is on in the default remote folder, whatever folder is set.
    static bool productRemoteOn();
    // The notch companion's link folder ($XDG_DATA_HOME/Lintra/link); the gateway does not use it.
    static std::filesystem::path linkFolder();
    // The test push for one phone.
    static PushMessage testNotice(AppLanguage language, const std::string& macName);
    // A stream name the relay may give: 1 to 128 of A-Z a-z 0-9 . _ ~ -.
    static bool validStreamName(const std::string& name);

private:
    struct Link;
    struct Relay;
    struct Listening;

    explicit NotchGateway(Options options);

    void schedule(std::chrono::milliseconds delay, std::function<void(NotchGateway&)> work);
    void scheduleStep(std::uint64_t generation);
    bool shouldRun() const;
    void tick();
    void startListener();
    void stopListener();
    void connectionArrived(std::uint64_t listener, int fd);
    void listenerFailed(std::uint64_t listener);
    void accept(std::unique_ptr<Remote::MessagePipe> pipe);
    std::optional<std::string> authorizeLink(const std::string& key, const std::string& hello, Link* link);
    bool prove(Link* link);
    void linkClosed(Link* link);
    void handle(const Term::TermMessage& message, Link* link);
    void reply(Link* link, const Term::TermMessage& message);
    void startRelay();
    void stopRelay();
    void relayPong(std::uint64_t generation, bool ok);
    void relayMessage(std::uint64_t generation, const std::string& text);
    void relayClosed(std::uint64_t generation);
    void pingRelay(std::uint64_t generation);

    Options options_;
    std::shared_ptr<Remote::LinkQueue> queue_;
    // Below: the queue's only.
    std::unique_ptr<Listening> listener_;
    std::uint64_t listenerGeneration_ = 0;
    std::map<Link*, std::shared_ptr<Link>> links_;
    bool stepping_ = false;
    std::uint64_t stepGeneration_ = 0;
    std::unique_ptr<Relay> relay_;
    std::uint64_t relayGeneration_ = 0;
    double relayRetry_ = firstRetry;
    std::optional<Date> relayRetryAt_;  // absent: the distant past
    bool relayConnected_ = false;
    State said_;
    std::optional<std::uint16_t> boundPort_;
};
