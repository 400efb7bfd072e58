#include "Tavrin_Kelvane/Entry/TerminalHandOff.hpp"

#include "Platform/UnixSocket.hpp"

#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace TerminalHandOff {

std::filesystem::path socketPath(const std::filesystem::path& folder) { return folder / "tavrin-kelvane.sock"; }

bool isTerminalFlag(const LaunchFlags::Deferred& flag) {
    return (flag.flag == "--new-terminal" && !flag.value) || (flag.flag == "--attach-terminal" && flag.value);
}

std::string line(const LaunchFlags::Deferred& flag) {
    nlohmann::json j = {{"flag", flag.flag}};
    if (flag.value) j["value"] = *flag.value;
    return j.dump() + "\n";
}

std::optional<LaunchFlags::Deferred> parse(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("flag") || !j["flag"].is_string()) return std::nullopt;
    LaunchFlags::Deferred flag{j["flag"].get<std::string>(), std::nullopt};
    if (j.contains("value")) {
        if (!j["value"].is_string()) return std::nullopt;
        flag.value = j["value"].get<std::string>();
    }
    if (!isTerminalFlag(flag)) return std::nullopt;
    return flag;
}

namespace {

bool waitFor(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, milliseconds);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

}  // namespace

bool send(const std::filesystem::path& socket, const LaunchFlags::Deferred& flag, double timeout) {
    if (socket.native().size() >= sizeof(sockaddr_un{}.sun_path)) return false;
    int fd;
    try {
        fd = UnixSocket::connectTo(socket);
    } catch (const UnixSocket::SocketError&) {
        return false;
    }
    std::string text = line(flag);
    bool sent = text.size() <= longestLine && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    char answer[3] = {};
    bool answered = sent && waitFor(fd, POLLIN, static_cast<int>(timeout * 1000)) && ::read(fd, answer, 3) >= 2 &&
                    answer[0] == 'o' && answer[1] == 'k';
    ::close(fd);
    return answered;
}

Listener::Listener(std::filesystem::path socket, std::function<void(const LaunchFlags::Deferred&)> onFlag)
    : socket_(std::move(socket)), onFlag_(std::move(onFlag)) {
    fd_ = UnixSocket::listenAt(socket_);
    if (::chmod(socket_.c_str(), 0600) != 0) {
        int error = errno;
        ::close(fd_);
        ::unlink(socket_.c_str());
        throw UnixSocket::SocketError(socket_.string() + ": " + std::strerror(error));
    }
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { accept(); });
}

Listener::~Listener() {
    delete notifier_;
    ::close(fd_);
    ::unlink(socket_.c_str());
}

void Listener::accept() {
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    std::optional<UnixSocket::Peer> peer = UnixSocket::peerOf(client);
    if (!peer || peer->uid != ::getuid()) {
        ::close(client);
        return;
    }
    readFrom(client);
}

void Listener::readFrom(int fd) {
    // A short line comes whole at once from a copy that is waiting for the answer; one
    // that does not come within a second, or runs past 4 KiB, is dropped.
    std::string text;
    char buffer[1024];
    while (text.size() <= longestLine && text.find('\n') == std::string::npos) {
        if (!waitFor(fd, POLLIN, 1000)) break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    std::optional<LaunchFlags::Deferred> flag;
    std::size_t end = text.find('\n');
    if (end != std::string::npos && end < longestLine) flag = parse(std::string_view(text).substr(0, end));
    if (flag) ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
    ::close(fd);
    if (flag && onFlag_) onFlag_(*flag);
}

}  // namespace TerminalHandOff
