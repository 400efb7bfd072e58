#pragma once
// A listening TCP socket whose accepted connections become pipes (TcpConnection::accepted).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Remote {

// A socket could not be made, bound or listened on; the text carries errno's text.
struct ListenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TcpListener {
public:
    // Listens on `host` (a numeric address) and `port` (0: one the kernel picks).
    TcpListener(const std::string& host, std::uint16_t port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the next connection; its descriptor (close-on-exec), or -1 once closed.
    int accept();
    // Wakes a waiting accept, which then gives -1.
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace Remote
