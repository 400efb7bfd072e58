#pragma once
// Unix stream sockets by path: listening, connecting, and who is at the other end.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/types.h>

namespace UnixSocket {

// A socket that could not be made, bound or connected; the text names the path and the
// system's reason.
struct SocketError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The process at the other end of a connected socket, as the kernel recorded it when the
// connection was made.
struct Peer {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A listening socket bound at `path` (close-on-exec, non-blocking). A socket file left
// there by an earlier run is replaced; anything else at the path is refused.
int listenAt(const std::filesystem::path& path, int backlog = 16);

// A connected socket (close-on-exec, blocking). Throws SocketError.
int connectTo(const std::filesystem::path& path);

// As connectTo, with time limits set on the socket before it connects: sends (and the
// connect itself, which waits while the listener's queue is full) give up after
// `sendSeconds`, reads after `receiveSeconds`.
int connectTo(const std::filesystem::path& path, double sendSeconds, double receiveSeconds);

// The peer of a connected socket; nothing when the kernel does not say.
std::optional<Peer> peerOf(int fd);

}  // namespace UnixSocket
