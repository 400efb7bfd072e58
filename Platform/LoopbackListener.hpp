#pragma once
// A socket on the loopback address of its family (127.0.0.1 or ::1) bound to a port the
// system picks; a stream socket also listens. Closed when it goes.

#include <cstdint>

class LoopbackListener {
public:
    // `family` AF_INET or AF_INET6, `type` SOCK_STREAM or SOCK_DGRAM. A socket that cannot
    // be made, bound or made to listen leaves the listener invalid (fd -1, port 0).
    LoopbackListener(int family, int type, int backlog = 4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};
