#include "Platform/UnixSocket.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace UnixSocket {

namespace {

sockaddr_un addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof address.sun_path)
        throw SocketError(text + ": socket path empty or too long");
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

[[noreturn]] void fail(const std::filesystem::path& path, int fd, int error) {
    if (fd >= 0) ::close(fd);
    throw SocketError(path.string() + ": " + std::strerror(error));
}

}  // namespace

int listenAt(const std::filesystem::path& path, int backlog) {
    const sockaddr_un address = addressOf(path);
    struct stat existing {};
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

int connectTo(const std::filesystem::path& path) {
    const sockaddr_un address = addressOf(path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail(path, -1, errno);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail(path, fd, errno);
    return fd;
}

std::optional<Peer> peerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return Peer{credentials.pid, credentials.uid, credentials.gid};
}

}  // namespace UnixSocket
