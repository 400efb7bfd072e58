#pragma once
// This machine's end of remote access, inside the session host's process: a TCP listener
// announced on the local network and a listen session at the relay, through which paired
// devices open links. Each admitted link gets a connection of its own to the session host,
// whose sessions it drives; the gateway answers the device's "vantor." requests through its
// `services`, its push registrations and test pushes itself, hands the runner requests and
// job bytes of direct links to its runner host, and refuses runner requests that come
// through the relay.
//
// Everything runs on one serial queue ("remote.gateway"): a step every 3 s follows the
// remote-access switch (listener up or down, on the kept port while that is free),
// the relay's life (back-off 2 s to 60 s, reconnect when the primary interface or the internet
// guard's link changes),
// the check-in of the relay's watch and revocations. A link counts as one only once a frame
// from the device has decrypted; a peer that has sent no first message within 3 s, or has
// not got that far within 15 s, is closed, and such peers are capped (LinkAdmission); over
// TCP they wait at the listener, a bare connection each, until their first message came. A
// copy of a first message seen lately is refused at once; a device key holds 8 links at most.
// A device is seen (its lastSeen moves) when its link proves itself.
// Before each request of a link the device is looked up in the paired devices afresh: a
// revoked device's request is not answered and its link closes at once.

#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/Watchdog.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Discovery.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "RemoteCore/Wire/RemoteScreen.hpp"
#include "TermCore/Gateway/RecentEphemerals.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RunnerHost;

namespace Remote {
class LinkQueue;
class MessagePipe;
}  // namespace Remote

namespace Term {

class AnswerWorkers;
class EventLoop;
struct TermFrame;

class RemoteGateway : public std::enable_shared_from_this<RemoteGateway> {
public:
    // Runs `work` after `delay`, from any thread; the gateway then hops to its queue.
    using After = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    // What a host (or a test) gives the gateway; each default is what the session host uses.
    struct Options {
        std::shared_ptr<Discovery::Registry> discovery;  // Avahi on the system bus
        std::string listenHost = "::";                   // the listener's numeric address
        // 0: the kept port (RemoteIdentity::listenPort) while that is free, else one the
        // kernel picks; that one is kept only when none was.
        std::uint16_t listenPort = 0;
        std::string caFile;                              // trust for a wss relay; the system's when empty
        std::function<Date()> now;                       // the wall clock
        After after;                                     // the queue's own timer
        std::chrono::milliseconds pongDeadline{30'000};  // a ping without its pong by then fails
        std::chrono::milliseconds readyDeadline{15'000};  // a peer's time to finish its handshake
        // Its time to send its first message; over TCP a connection spends it at the
        // listener.
        std::chrono::milliseconds silentDeadline{3'000};
        // Silent peers one route holds; 0: as many as the process's descriptor limit allows
        // (LinkAdmission::silentRoom).
        std::size_t silentPeers = 0;
        // How long an answer for the device may wait behind creations the host has not
        // answered; then the link closes.
        std::chrono::milliseconds hostAnswerWait{10'000};
        // The local screen-sharing server's port (a VNC server on 127.0.0.1).
        std::uint16_t screenPort = 5900;
        PushNotifier::Transport transport;               // the relay's HTTP
        // The relay's dead-man switch for the devices that watch this machine; driven from
        // the step, told the relay's replies, paused before a sleep and at the end.
        std::shared_ptr<Watchdog> watchdog;
    };

    // The outside terminal multiplexer's client, which opens and starts its terminals. By
    // default its `qc` found as the multiplexer bridge finds it; without one a device hears
    // "quillo: qc is not installed on this Mac".
    struct Multiplexer {
        // Where the client is; nothing when it is not installed.
        std::function<std::optional<std::string>()> clientPath;
        // The shell command attaching to `address` (read-only with `observe`); nothing when
        // the address is refused.
        std::function<std::optional<std::string>(const std::string& address, bool observe,
                                                 const std::optional<std::string>& clientPath)>
            attachCommand;
        // Starts `agent` in a new terminal. Its address; or its failure's text; or neither
        // when there is no client.
        struct Started {
            std::optional<std::string> address;
            std::optional<std::string> failure;
        };
        std::function<Started(const std::optional<std::string>& agent)> run;
    };

    // The assistant connector's MCP server, which answers the relay's calls for it. Set
    // before start(); without `handle` the relay's connector messages are not answered.
    struct Connector {
        // The answer (JSON text) to one JSON-RPC request (JSON text) of the connection that
        // holds `grant`; nothing for a notification. Called on the connector's workers.
        std::function<std::optional<std::string>(const std::string& body, const std::string& grant)> handle;
        std::function<std::string()> tools;  // the listed tools as a JSON array
        std::function<std::string()> instructions;
        // Each step, on the gateway's queue: whether the connector is on, and the grants.
        std::function<void(bool enabled, const std::vector<std::string>& grants)> sweep;
        std::string version;
    };

    struct State {
        bool listening = false;
        std::optional<std::uint16_t> port;
        std::int64_t links = 0;    // links whose device proved itself with a frame
        std::int64_t pending = 0;  // peers still in their handshake, or answered and not yet proved
        std::int64_t silent = 0;   // ... of which those that have sent no first message yet
        bool relayOpen = false;    // a relay session exists
        bool relay = false;        // ... and has answered
        bool operator==(const State&) const = default;
    };

    static constexpr std::chrono::milliseconds stepPeriod{3'000};
    static constexpr std::chrono::milliseconds pingPeriod{30'000};
    static constexpr std::size_t largestRelayMessage = 4 * 1024 * 1024;
    static constexpr double firstRetry = 2.0, lastRetry = 60.0;  // seconds
    // "vantor." requests of one link answered at once; the rest wait in order, up to
    // `waitingAnswers`, beyond which the link is closed.
    static constexpr std::size_t answersInFlight = 4;
    static constexpr std::size_t waitingAnswers = 64;
    // Assistant calls answered at once; beyond `connectorWaiting` more waiting, a call is
    // answered busy.
    static constexpr std::size_t connectorThreads = 16;
    static constexpr std::size_t connectorWaiting = 64;
    static constexpr std::size_t largestConnectorReply = 1'048'576;
    // A POST to the relay's watch address unanswered by then counts as failed.
    static constexpr std::chrono::milliseconds watchPostLimit{2'500};

    // `socketPath`: the session host's socket, which every link connects to.
    static std::shared_ptr<RemoteGateway> make(std::string socketPath);
    static std::shared_ptr<RemoteGateway> make(std::string socketPath, Options options);
    ~RemoteGateway();
    RemoteGateway(const RemoteGateway&) = delete;
    RemoteGateway& operator=(const RemoteGateway&) = delete;

    // Set before start(). `services` answers "vantor." requests on a worker thread; nothing
    // for a request it does not know ("unknown op …").
    std::function<std::optional<TermMessage>(const TermMessage&)> services;
    // The paired device a request came from: its id (the base64url text of its key), the
    // name it was paired under and whether its link goes through the relay.
    struct Asker {
        std::string id;
        std::string name;
        bool relayed = false;
    };
    // When set, answers "vantor." requests in place of `services`, told who asked.
    std::function<std::optional<TermMessage>(const TermMessage&, const Asker&)> servicesFrom;
    // Told on the queue when a device's screen stream (not a probe) opened: the device's name
    // and the base64url text of its key.
    std::function<void(const std::string& device, const std::optional<std::string>& key)> onScreenOpened;
    // The shared record of the screen streams open now, which other processes read; by
    // default none is kept. Told on the queue: a stream opened (its id, the device's name,
    // when) and a stream that had opened closed.
    struct ScreenBeacon {
        std::function<void(const std::string& id, const std::string& name, Date since)> opened;
        std::function<void(const std::string& id)> closed;
    };
    ScreenBeacon screenBeacon;
    Multiplexer multiplexer;
    // Takes the jobs paired machines send over direct links, and hears of every link that
    // closes. Set before start(); without one runner requests are answered "unknown op …".
    std::shared_ptr<RunnerHost> runnerHost;
    // The multiplexer's terminals, read within the given seconds; by default from its socket.
    std::function<std::vector<QuilloTerminal>(double timeout)> quilloTerminals;
    // The link the default route leaves through (by default the kernel's default route);
    // a change reconnects the relay.
    std::function<std::optional<std::string>()> primaryInterface;
    bool useRelay = true;
    bool advertise = true;
    // How long after a wake the watch waits before it checks in afresh: the network and the
    // relay session settle first, and a sleep meanwhile leaves it to the wake after it.
    std::chrono::milliseconds wakeSettle{90'000};
    Connector connector;
    // Told on the queue whenever a step or a link changes what state() gives.
    std::function<void(State)> onState;

    // Starts the step: now, then every 3 s.
    void start();
    // One step, soon.
    void refresh();
    // Stops the step, the listener and the relay session (close 1000) and closes every
    // link; waits for that. Not from the gateway's queue.
    void stop();
    State state() const;
    // A listener exists or a link is open.
    bool isServing() const;
    // When a relay session that ended is tried again at the earliest; absent while one is
    // open or none has failed.
    std::optional<Date> nextRelayAttempt() const;

    // Before a sleep (false) or the process's end (true): the watch at the relay is paused
    // (on the relay session and by a POST); `completion` runs once the relay has been told
    // what it needs, on the gateway's queue.
    void handleSleep(bool shuttingDown, std::function<void()> completion);
    // After a wake: `wakeSettle` later, unless another sleep came meanwhile, the watch
    // forgets what it sent and checks in afresh, at once when the relay session is up.
    void handleWake();

private:
    struct Link;
    struct Creation;
    struct Listening;
    struct Relay;

    RemoteGateway(std::string socketPath, Options options);

    void schedule(std::chrono::milliseconds delay, std::function<void(RemoteGateway&)> work);
    template <class T> T read(const std::function<T()>& get) const;
    void scheduleStep(std::uint64_t generation);
    void tick();
    void told();
    void startListener();
    void stopListener();
    void listenerFailed(std::uint64_t listener);
    void connectionArrived(std::uint64_t listener, int fd);
    void addLink(std::unique_ptr<Remote::MessagePipe> pipe, bool relayed, std::string address);
    // Silent peers one route holds.
    std::size_t silentRoom() const;
    // A first message that passed its channel: the reply hello when the link goes on as a
    // pending handshake; nothing closes it.
    std::optional<std::string> authorize(const std::string& key, const std::string& hello, Link& link);
    // The device's first decrypted frame: the link takes its place among the links, or is
    // closed when they are full. False when closed.
    bool prove(Link& link);
    void closeAll();

    // Dispatch of one link's events.
    void linkReady(Link& link);
    void linkFrame(Link& link, TermFrame frame);
    void linkClosed(Link& link);
    void hostFrame(Link& link, TermFrame frame);
    void toHost(Link& link, const TermFrame& frame);
    void reply(Link& link, const TermMessage& message);
    void answerService(Link& link, TermMessage message);
    void nextAnswers(Link& link);
    void handlePush(Link& link, const TermMessage& message);
    bool stillPaired(const Link& link) const;
    static Asker askerOf(const std::string& key, bool relayed);

    // Screen streams.
    void handleScreen(Link& link, const TermMessage& message);
    void openScreen(Link& link, const std::string& id);
    void screenEnded(Link& link, const std::string& id, std::optional<RemoteScreen::Refusal> refusal, bool opened);
    void screenSweep(bool enabled);

    // Terminal creations, released in the order they were asked for.
    void create(Link& link, const TermMessage& message);
    void openQuillo(Link& link, const TermMessage& message);
    void newQuillo(Link& link, const TermMessage& message);
    // Runs `prepare` on a worker; its step then becomes that creation's.
    void prepare(Link& link, const std::shared_ptr<Creation>& creation, std::function<Creation()> prepare);
    void pumpCreations(Link& link);
    void armHostWait(Link& link);
    void hostAnswered(Link& link);

    // The relay.
    bool relayAllowed(bool enabled) const;
    void relayStep(bool enabled);
    void connectRelay();
    void stopRelay();
    void pingRelay(std::uint64_t generation);
    void relayPong(std::uint64_t generation, bool ok);
    void relayMessage(std::uint64_t generation, const std::string& text);
    void relayClosed(std::uint64_t generation, const std::optional<std::string>& reason);

    // The assistant connector over the relay.
    void connectorStep();
    void publishConnectorState();
    void sendAuthAnswer();
    void handleConnector(const std::string& text, std::uint64_t generation);
    void connectorCall(const std::string& id, const std::string& grant, const std::string& body, std::uint64_t generation);
    void sendOnRelay(std::uint64_t generation, const std::string& text);

    // The watch at the relay: the check-in of each step, and a POST to the watch address
    // for what must reach the relay without a session (the empty check-in, the pause).
    void watchStep();
    void watchReply(const Json::Value& message);
    void postWatch(const std::string& text, std::function<void(std::optional<long> status)> answered);

    std::string socketPath_;
    Options options_;
    std::shared_ptr<Remote::LinkQueue> queue_;
    std::unique_ptr<EventLoop> hostLoop_;     // the links' connections to the session host
    std::unique_ptr<AnswerWorkers> workers_;  // "vantor." answers
    // Below: the queue's only.
    std::unique_ptr<Listening> listener_;
    std::uint64_t listenerGeneration_ = 0;
    std::optional<std::uint16_t> port_;
    std::map<Link*, std::shared_ptr<Link>> links_;
    std::uint64_t linkArrivals_ = 0;
    std::uint64_t linkProofs_ = 0;
    RecentEphemerals ephemerals_;  // of the first messages taken lately
    bool stepping_ = false;
    std::uint64_t stepGeneration_ = 0;
    std::unique_ptr<Relay> relay_;
    std::uint64_t relayGeneration_ = 0;
    std::map<std::uint64_t, std::unique_ptr<Relay>> closingRelays_;  // stopped, until they report
    double relayRetry_ = firstRetry;
    std::optional<Date> relayRetryAt_;  // absent: the distant past
    bool relayConnected_ = false;
    std::uint64_t sleeps_ = 0;  // sleep and stop notices handled
    std::optional<std::string> relayPrimary_;
    std::optional<std::string> relayGuarded_;  // the internet guard's link at the last step
    std::string connectorSent_;  // the last state told to the relay; empty: tell again
    struct AwaitingGrant;
    std::unique_ptr<AwaitingGrant> awaitingGrant_;
    std::unique_ptr<AnswerWorkers> connectorWorkers_;
    std::shared_ptr<std::atomic<std::size_t>> connectorQueued_ = std::make_shared<std::atomic<std::size_t>>(0);
    State said_;
};

}  // namespace Term
