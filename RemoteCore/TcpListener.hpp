#pragma once
// A listening TCP socket whose accepted connections become pipes (TcpConnection::accepted).
// It takes no connection while the process holds most of the descriptors it may open: the
// process's own clients and files keep their room however many peers knock.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Remote {

// A socket could not be made, bound or listened on; the text carries errno's text.
struct ListenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The descriptors this process may open (its soft limit); a large number when unlimited.
std::size_t descriptorLimit();
// The descriptors past which a listener takes no connection: three quarters of `limit`.
constexpr std::size_t descriptorCeiling(std::size_t limit) { return limit - limit / 4; }

class TcpListener {
public:
    // Listens on `host` (a numeric address) and `port` (0: one the kernel picks).
    TcpListener(const std::string& host, std::uint16_t port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the next connection; its descriptor (close-on-exec), or -1 once closed. A
    // connection that would take a descriptor past the ceiling is closed at once; while the
    // process may open no descriptor at all, it waits.
    int accept();
    // Wakes a waiting accept, which then gives -1.
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace Remote
