#pragma once
// The session host process behind a socket, as the kernel names the peer of a connection,
// and whether a process has ended (a zombie counts as ended).

#include "Platform/Files.hpp"

#include <cstring>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace hostPeer {

// The host's pid as the socket reports its peer; -1 when nothing answers.
inline pid_t hostPid(const std::string& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    pid_t pid = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
    }
    ::close(fd);
    return pid;
}

// Leaves a socket file at `socket` that no host answers on, as a host that died would.
inline bool leaveStaleSocket(const std::string& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

inline bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    // Read as the system reads /proc: a process that ends meanwhile reads as nothing.
    const std::string text = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::size_t close = text.rfind(')');
    return close == std::string::npos || (close + 2 < text.size() && text[close + 2] == 'Z');
}

}  // namespace hostPeer
