#pragma once
// An authenticated, encrypted, ordered stream of session-host frames with one peer over a
// message pipe: the IK handshake carries each side's hello, the responder's owner admits or
// refuses the peer by its static key, then frames go both ways cut into encrypted pieces of
// at most 60,000 bytes. Every event and every state change happens on the owner's queue;
// sealing and opening the pieces run beside it, each on a thread of its own.

#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/MessagePipe.hpp"
#include "RemoteCore/NoiseIK.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Remote {

class SecureChannel : public std::enable_shared_from_this<SecureChannel> {
public:
    struct Event {
        enum class Kind { ready, frame, closed };
        Kind kind = Kind::closed;
        std::string peerHello;              // ready
        Term::TermFrame frame;              // frame
        std::optional<std::string> reason;  // closed; absent when the owner closed it
    };

    // Plaintext bytes of one transport message at most.
    static constexpr std::size_t pieceSize = 60'000;
    static constexpr std::chrono::milliseconds defaultDeadline{15'000};

    // An initiator must be given `peerKey` (32 raw bytes); a responder learns it from
    // message 1. Not `ready` within `deadline` of the start (connecting and TLS included):
    // closed with "handshake: timed out".
    static std::shared_ptr<SecureChannel> make(std::unique_ptr<MessagePipe> pipe, NoiseIK::Role role,
                                               Crypto::X25519Key staticKey, std::optional<std::string> peerKey,
                                               std::shared_ptr<LinkQueue> queue, const LinkFlavor& flavor,
                                               std::chrono::milliseconds deadline = defaultDeadline);

    // Set both before starting. `authorize` gets the peer's static key and hello and gives
    // the reply hello, or nothing to refuse the peer ("not paired").
    std::function<void(Event)> onEvent;
    std::function<std::optional<std::string>(const std::string& peerKey, const std::string& peerHello)> authorize;

    void start(std::string hello);  // initiator
    void start();                   // responder
    // Queues one frame; `completion` runs once: after the pipe is done with its last piece,
    // or at once when the frame is dropped (not open yet, closed, or a body beyond the
    // readers' limit, which is logged).
    void send(Term::TermFrame frame, std::function<void()> completion = {});
    void close();
    // The peer's static public key once known.
    std::optional<std::string> peerStaticKey() const;
    // The ephemeral public key of the peer's first handshake message, once read; on the
    // channel's queue only (from `authorize`, for one).
    std::optional<std::string> peerEphemeralKey() const { return noise_.re; }

    ~SecureChannel();

    // A channel over a TCP connection, not started.
    static std::shared_ptr<SecureChannel> tcpChannel(TcpConnection connection, NoiseIK::Role role,
                                                     Crypto::X25519Key staticKey, std::optional<std::string> peerKey,
                                                     std::shared_ptr<LinkQueue> queue, const LinkFlavor& flavor);

private:
    SecureChannel(std::unique_ptr<MessagePipe> pipe, NoiseIK::Role role, Crypto::X25519Key staticKey,
                  std::optional<std::string> peerKey, std::shared_ptr<LinkQueue> queue, const LinkFlavor& flavor,
                  std::chrono::milliseconds deadline);

    void startPipe(std::optional<std::string> hello);
    void receive(std::string message);
    void pipeDidClose(std::optional<std::string> reason);
    void end(std::optional<std::string> reason);
    void report(Event event);
    void becameReady(std::string peerHello, NoiseIK::Transport transport);
    void sendOnQueue(Term::TermFrame frame, std::function<void()> completion);
    void seal(const Term::TermFrame& frame, std::function<void()> completion);
    // One batch of pieces of a frame being sealed: the pieces' plaintexts, from counter
    // `first` on, the cipher they are sealed with, and what the sealer and its helper made
    // of them. The helper holds the batch alone, not the channel: the sealer waits for every
    // piece taken, and a helper that comes late finds none left and touches nothing else.
    struct SealBatch {
        const NoiseIK::CipherState* cipher = nullptr;
        std::uint64_t first = 0;
        std::vector<std::string_view> views;
        std::vector<std::string> sealed;
        std::atomic<std::size_t> next{0};  // the next piece to take
        std::atomic<std::size_t> done{0};  // pieces sealed or failed
        std::mutex failureMutex;
        std::optional<std::string> failure;
    };
    static void sealTaken(SealBatch& work);
    void openWaiting(bool& opening);
    void open(std::uint64_t sequence, std::uint64_t counter, std::string message);
    void commitOpened(std::uint64_t sequence, std::optional<std::string> plain, std::string failure);
    void deliver(std::vector<Term::TermFrame> frames);

    std::unique_ptr<MessagePipe> pipe_;
    std::shared_ptr<LinkQueue> queue_;
    NoiseIK noise_;
    std::optional<NoiseIK::Transport> transport_;  // set once ready; its halves are copied out below
    // Outgoing frames are sealed on a thread of their own, so the link's queue keeps reading
    // and writing meanwhile; made once the channel is ready.
    std::shared_ptr<LinkQueue> sealer_;
    std::optional<NoiseIK::CipherState> sending_;  // the sealer's only
    bool sealFailed_ = false;                      // the sealer's only
    // A frame of many pieces is sealed by the sealer and a helper at once, each piece at
    // its own counter; the helper is made by the sealer at the first such frame.
    std::shared_ptr<LinkQueue> sealHelper_;
    // Incoming messages are opened on threads of their own too (a second one once the first
    // is busy), each at its own counter, then cut into frames in the order they came and the
    // frames handed back to the queue; made once the channel is ready. What waits for them
    // is bounded: reading waits while more than `openBacklogLimit` bytes do. A small message
    // that finds nothing waiting is opened on the queue itself.
    std::shared_ptr<LinkQueue> opener_;
    std::shared_ptr<LinkQueue> secondOpener_;       // the queue's to make
    std::optional<NoiseIK::CipherState> receiving_;  // its key only, from the openers
    std::uint64_t openCounter_ = 0;                  // the queue's: the next message's counter
    std::uint64_t openSequence_ = 0;                 // the queue's: messages handed to the openers
    static constexpr std::size_t openBacklogLimit = 4u << 20;
    static constexpr std::size_t openHereLimit = 16u << 10;
    std::mutex openMutex_;
    std::condition_variable openDrained_;
    std::size_t openBacklog_ = 0;  // bytes handed to the openers and not yet cut into frames
    // Messages not yet taken by an opener, oldest first, and whether each opener is at work
    // on them; under `openMutex_`.
    struct ToOpen {
        std::uint64_t sequence = 0;
        std::uint64_t counter = 0;
        std::string message;
    };
    std::deque<ToOpen> toOpen_;
    bool firstOpening_ = false;
    bool secondOpening_ = false;
    // Opened messages wait here until those before them are cut; under `cutMutex_`.
    struct Opened {
        std::optional<std::string> plain;  // absent when it failed to open
        std::string failure;
    };
    std::mutex cutMutex_;
    std::map<std::uint64_t, Opened> opened_;
    std::uint64_t nextCut_ = 0;
    std::size_t handedBack_ = 0;  // frames handed to the queue and not yet reported there
    bool openFailed_ = false;
    Term::TermFrameReader reader_;
    std::optional<std::uint64_t> closeAfter_;  // the pipe ended after this many messages
    std::optional<std::string> closeReason_;
    bool closed_ = false;
    bool started_ = false;
    std::chrono::milliseconds deadline_;
    mutable std::mutex peerMutex_;
    std::optional<std::string> peerKey_;
};

}  // namespace Remote
