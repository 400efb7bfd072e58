/*
 * Waits on a netlink socket and an eventfd together, so that one thread can both receive uevents
 * and be told to stop. open() acquires both descriptors before the object exists, and the
 * destructor releases them after the thread has ended. The callback runs on that thread, so
 * whatever it shares with other threads needs its own locking.
 */
#include "Platform/PowerSupplyEvents.hpp"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

std::unique_ptr<PowerSupplyEvents> PowerSupplyEvents::open(std::function<void()> changed) {
    const int s = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (s < 0) return nullptr;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own uevents
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return nullptr;
    }
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    if (stop < 0) {
        ::close(s);
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<PowerSupplyEvents>(new PowerSupplyEvents(s, stop, std::move(changed)));
}

// thread_ is declared last and so starts last; run() uses the other three members at once.
PowerSupplyEvents::PowerSupplyEvents(int socket, int stop, std::function<void()> changed)
    : socket_(socket), stop_(stop), changed_(std::move(changed)), thread_([this] { run(); }) {}

// The join must come before the closes, or run() could poll a closed or reused descriptor. The
// callback must not destroy the watcher, as the thread would then join itself.
PowerSupplyEvents::~PowerSupplyEvents() {
    const std::uint64_t one = 1;
    while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {}
    thread_.join();
    ::close(socket_);
    ::close(stop_);
}

bool PowerSupplyEvents::isPowerSupply(std::string_view message) {
    constexpr std::string_view wanted = "SUBSYSTEM=power_supply";
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find('\0', start);
        // The last piece may lack its closing NUL and then runs to the end of the message.
        if (end == std::string_view::npos) end = message.size();
        if (message.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

void PowerSupplyEvents::run() {
    std::array<char, 8192> buffer{};
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        // Without MSG_DONTWAIT the thread could block here, where the stop event cannot wake it.
        const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0) {
            // ENOBUFS means the socket's queue overflowed and messages were lost; the socket still
            // works, so listening goes on.
            if (errno == EINTR || errno == EAGAIN || errno == ENOBUFS) continue;
            return;
        }
        if (isPowerSupply(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) changed_();
    }
}
