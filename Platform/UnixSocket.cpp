/*
 * Turns a path into a listening or connected descriptor that the caller owns and must close. Both
 * routes build the address first, so a path that cannot be used fails before a descriptor is
 * opened or a file removed. When a system call on the new descriptor fails, one shared helper
 * closes it and throws.
 */
#include "Platform/UnixSocket.hpp"

#include "Platform/UnixAddress.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <utility>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace UnixSocket {

namespace {

sockaddr_un addressOf(const std::filesystem::path& path) {
    const std::string& text = path.native();
    std::optional<sockaddr_un> address = text.empty() ? std::nullopt : unixAddress(text);
    if (!address) throw SocketError(text + ": socket path empty or too long");
    return *address;
}

// `error` is passed in by value because `close` may change errno before the message is built. An
// `fd` of -1 means there is nothing to close.
[[noreturn]] void fail(const std::filesystem::path& path, int fd, int error) {
    if (fd >= 0) ::close(fd);
    throw SocketError(path.string() + ": " + std::strerror(error));
}

}  // namespace

int listenAt(const std::filesystem::path& path, int backlog) {
    const sockaddr_un address = addressOf(path);
    struct stat existing {};
    // lstat describes the entry itself, so a symbolic link is refused even when it leads to a
    // socket. The old socket file has to go first, since bind fails on a name that exists.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) throw SocketError(path.string() + ": exists and is not a socket");
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) fail(path, -1, errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fail(path, fd, errno);
    if (::listen(fd, backlog) != 0) fail(path, fd, errno);
    return fd;
}

namespace {

timeval interval(double seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    // The fraction left over, in microseconds: 2.5 seconds gives tv_sec 2 and tv_usec 500000.
    value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(value.tv_sec)) * 1e6);
    return value;
}

int connectWith(const std::filesystem::path& path, std::optional<std::pair<double, double>> limits) {
    const sockaddr_un address = addressOf(path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail(path, -1, errno);
    if (limits) {
        const timeval send = interval(limits->first);
        const timeval receive = interval(limits->second);
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0 ||
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0)
            fail(path, fd, errno);
    }
    int result;
    // A signal can interrupt a connect that is waiting; that is no refusal, so the attempt is
    // repeated.
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail(path, fd, errno);
    return fd;
}

}  // namespace

int connectTo(const std::filesystem::path& path) { return connectWith(path, std::nullopt); }

int connectTo(const std::filesystem::path& path, double sendSeconds, double receiveSeconds) {
    return connectWith(path, std::make_pair(sendSeconds, receiveSeconds));
}

std::optional<Peer> peerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel writes back the length it filled in; any other length would leave the credentials
    // incomplete.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return Peer{credentials.pid, credentials.uid, credentials.gid};
}

}  // namespace UnixSocket
