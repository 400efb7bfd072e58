#pragma once
// One screen stream of a device joined to the local screen-sharing server (a VNC server on
// 127.0.0.1, port 5900 by default): the device's bytes for the stream are written to the
// server, the server's bytes go back as output frames of the stream, at most 4 frames of up
// to 128 KiB on their way to the device at a time. The tunnel tells its owner once when the
// server took the connection and once when the tunnel ended, and why.
//
// Bytes for the server that it does not take pile up to 32 MiB at most; beyond that the
// tunnel ends. A server port held by another user is never connected to: it counts as
// sharing being off, as does a port nobody listens on.
//
// Everything but close() runs on the owner's link queue, which also carries the connection.

#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/Wire/RemoteScreen.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Remote {

class ScreenTunnel : public std::enable_shared_from_this<ScreenTunnel> {
public:
    // Hands one frame to the device; `completion` runs exactly once when the link is done with
    // it (at once when the link is gone).
    using Send = std::function<void(Term::TermFrame frame, std::function<void()> completion)>;

    struct Options {
        std::uint16_t port = 5900;
        // Where the kernel's socket tables are read, to see who holds the port.
        std::filesystem::path procRoot = "/proc";
    };

    static constexpr std::size_t chunk = 131'072;
    static constexpr int framesInFlight = 4;
    static constexpr std::size_t largestQueued = 32ull << 20;

    static std::shared_ptr<ScreenTunnel> make(std::string id, std::shared_ptr<LinkQueue> queue, Send send);
    static std::shared_ptr<ScreenTunnel> make(std::string id, std::shared_ptr<LinkQueue> queue, Send send,
                                              Options options);
    ~ScreenTunnel();
    ScreenTunnel(const ScreenTunnel&) = delete;
    ScreenTunnel& operator=(const ScreenTunnel&) = delete;

    const std::string& id() const { return id_; }

    // Set before start(). onClose gets the refusal (absent, or sharing off when the server
    // could not be reached) and whether the tunnel had opened.
    std::function<void()> onOpen;
    std::function<void(std::optional<RemoteScreen::Refusal>, bool opened)> onClose;

    // On the queue: connects to the server.
    void start();
    // On the queue: bytes of one input frame from the device; empty ones and those after the
    // end are dropped. Written even before the server took the connection.
    void deliver(std::string bytes);
    // Any thread, any number of times: ends the tunnel (an ordinary end).
    void close();

    struct State;

private:
    ScreenTunnel(std::string id, std::shared_ptr<LinkQueue> queue, Send send, Options options);

    std::string id_;
    std::shared_ptr<State> state_;
};

// Whether a TCP socket listening on `port` belongs to a user other than `uid`, as the
// kernel's tables under `procRoot` show.
bool portHeldByAnotherUser(std::uint16_t port, std::uint32_t uid, const std::filesystem::path& procRoot = "/proc");

}  // namespace Remote
