/*
 * Judges one link by traffic bound to it: a race of TCP handshakes, then, where needed, a plain
 * HTTP request whose reply may reveal a sign-in page. check() combines the two answers.
 * signInPage() looks up the host and tries its addresses in turn through exchange(), while
 * verdict() judges the bytes both as they arrive and at the end. One deadline covers the lookup
 * and every address tried, so a slow step leaves less time for the next.
 */
#include "VantorCore/NetGuard/NetGuardProbe.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Readings/Latency.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace NetGuardProbe {

namespace netGuardProbeImpl {

using Clock = std::chrono::steady_clock;

// Bounds both what exchange() reads and what verdict() looks at, so no byte is fetched that could
// not be judged.
constexpr std::size_t judged = 2048;

// Milliseconds left until `deadline`, at least 0.
int millisecondsLeft(Clock::time_point deadline) {
    // The cast cuts fractions, so less than one millisecond counts as none left. The cap of 1 <<
    // 30 keeps the value within the int that poll takes.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// The addresses of `host` on `port`, looked up on a thread of its own so the caller waits
// no longer than `deadline`; a lookup still running then is left to finish alone.
std::vector<sockaddr_storage> lookUp(const std::string& host, const std::string& port, Clock::time_point deadline) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<sockaddr_storage> found;
    };
    // Owned by the caller and the detached thread together: the thread may finish after the caller
    // has gone, so it must not touch the caller's stack. Host and port are copied into it for the
    // same reason.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type getaddrinfo may list the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        std::vector<sockaddr_storage> found;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) == 0) {
            for (addrinfo* at = list; at; at = at->ai_next) {
                sockaddr_storage address{};
                std::memcpy(&address, at->ai_addr, std::min<std::size_t>(at->ai_addrlen, sizeof address));
                found.push_back(address);
            }
            ::freeaddrinfo(list);
        }
        // Reached after a failed lookup too, so the caller wakes at once with an empty list
        // instead of waiting out the deadline.
        std::lock_guard lock(shared->mutex);
        shared->found = std::move(found);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // The predicate covers a lookup that finished before the wait began, and spurious wakeups.
    // After a timeout the list is still empty, as it is filled under the same lock that sets the
    // flag.
    shared->done.wait_until(lock, deadline, [&] { return shared->finished; });
    return shared->found;
}

// Owns one descriptor and closes it on every way out of exchange(). Copying is barred because two
// owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// True means only that poll reported something, which includes an error or a hang-up, so callers
// must still look at the socket's own result. An interrupted wait starts again with the time that
// is left, not the full time.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// One exchange with the check page at `address`; what was read of the reply.
std::optional<std::string> exchange(const sockaddr_storage& address, const std::string& interface,
                                    const std::string& request, Clock::time_point deadline) {
    // Non-blocking, so connect, send and recv return at once and the waiting happens in waitFor(),
    // under the deadline.
    Fd socket(::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return std::nullopt;
    // Bound before connecting, so the handshake itself already leaves through this interface,
    // whichever link the system prefers.
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_BINDTODEVICE, interface.c_str(),
                     static_cast<socklen_t>(interface.size())) != 0)
        return std::nullopt;
    socklen_t size = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0 && errno != EINPROGRESS)
        return std::nullopt;
    if (!waitFor(socket.get(), POLLOUT, deadline)) return std::nullopt;
    int error = 0;
    socklen_t length = sizeof error;
    // A socket becomes writable when its connection fails as well as when it succeeds; the pending
    // error tells the two apart.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return std::nullopt;
    for (std::size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE could end the process. A partial send moves the offset on, and the loop sends
        // the rest.
        ssize_t n = ::send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(socket.get(), POLLOUT, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    std::string reply;
    char buffer[judged];
    // This tests whether there is a verdict, not its value: "no portal" ends the reading just as a
    // sign-in page does.
    while (reply.size() < judged && !verdict(reply)) {
        // Running out of time here keeps the bytes already read, unlike a timeout while connecting
        // or sending, which gives nothing.
        if (!waitFor(socket.get(), POLLIN, deadline)) break;
        ssize_t n = ::recv(socket.get(), buffer, judged - reply.size(), 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            break;  // the end of the stream, or an error
        }
    }
    return reply;
}

}  // namespace netGuardProbeImpl

using namespace netGuardProbeImpl;

std::optional<bool> verdict(std::string_view reply) {
    // Bytes are read as ISO Latin-1: every byte is a character, so the text is the bytes.
    std::string_view text = reply.substr(0, judged);
    if (text.rfind("HTTP/", 0) != 0) return std::nullopt;
    std::size_t headersEnd = text.find("\r\n\r\n");
    // Even a redirect is not judged until the blank line after its headers has arrived.
    if (headersEnd == std::string_view::npos) return std::nullopt;
    std::string_view statusLine = text.substr(0, text.find("\r\n"));
    std::vector<std::string_view> pieces;
    // Empty pieces are skipped, so repeated spaces count as one. "HTTP/1.1 302 Found" gives three
    // pieces, the second of which is the code.
    for (std::size_t at = 0; at < statusLine.size();) {
        std::size_t space = statusLine.find(' ', at);
        if (space == std::string_view::npos) space = statusLine.size();
        if (space > at) pieces.push_back(statusLine.substr(at, space - at));
        at = space + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    std::string_view code = pieces[1];
    if (code == "200") {
        std::string_view body = text.substr(headersEnd + 4);
        if (body.find("Success") != std::string_view::npos) return false;
        // Headers without a body yet decide nothing, which lets exchange() read on.
        if (body.empty()) return std::nullopt;
        return true;
    }
    // Pieces are never empty, so front() is valid. 302 passes by its first digit; 511 is the
    // standard status for a network that requires authentication.
    if (code.front() == '3' || code == "511") return true;
    return std::nullopt;
}

std::optional<bool> signInPage(const std::string& interface, double timeout, const std::string& portalHost) {
    if (portalHost.empty() || interface.empty() || interface.size() >= IF_NAMESIZE ||
        ::if_nametoindex(interface.c_str()) == 0)
        return std::nullopt;
    // Also refuses NaN and infinity, which the conversion to clock ticks below could not
    // represent; the cap of 3600 seconds keeps large values from overflowing it.
    if (!std::isfinite(timeout) || timeout <= 0) return std::nullopt;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(timeout, 3600.0)));
    std::string host = portalHost, port = "80";
    if (std::size_t colon = portalHost.rfind(':'); colon != std::string::npos && portalHost.find(':') == colon) {
        host = portalHost.substr(0, colon);
        port = portalHost.substr(colon + 1);
    }
    const std::string request = "GET /hotspot-detect.html HTTP/1.1\r\nHost: " + portalHost +
                                "\r\nUser-Agent: CaptiveNetworkSupport\r\nConnection: close\r\n\r\n";
    for (const sockaddr_storage& address : lookUp(host, port, deadline)) {
        if (millisecondsLeft(deadline) == 0) break;
        // The first address that took the request settles the matter, even if its reply was empty
        // or unclear. Later addresses are tried only when connecting or sending failed.
        if (std::optional<std::string> reply = exchange(address, interface, request, deadline)) return verdict(*reply);
    }
    return std::nullopt;
}

// A lost race leads to the page whatever `portal` says, since a sign-in page may be what blocks
// the handshakes. A page found outweighs a won race. The page's "no portal" does not make up for a
// lost race: that link is still failed. Each of the two steps is given the whole timeout.
NetGuardResult check(const std::string& interface, bool portal, double timeout, const Options& options) {
    const std::vector<std::string> hosts = options.hosts.empty() ? Latency::hosts() : options.hosts;
    const bool raced = Latency::race(hosts, interface, timeout).has_value();
    if (raced && !portal) return NetGuardResult::ok;
    std::optional<bool> page = signInPage(interface, timeout, options.portalHost);
    if (page == true) return NetGuardResult::portal;
    return raced ? NetGuardResult::ok : NetGuardResult::failed;
}

}  // namespace NetGuardProbe

namespace NetGuardProbe {

std::string portalHostSetting() {
    // Preferences that cannot be opened count as unset, so the default page is used.
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
    std::optional<std::string> set = defaults ? defaults->text("netGuardPortalHost") : std::nullopt;
    return set ? *set : std::string(defaultPortalHost);
}

}  // namespace NetGuardProbe
