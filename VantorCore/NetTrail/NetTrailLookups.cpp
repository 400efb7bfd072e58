/*
 * Answers four separate questions by reading the resolver, an event's raw bytes or the proc file
 * system. Addresses go through NetAddress wherever they come from, so all results share one text
 * form. Failures come back as values, an empty list, none or an errno, and file descriptors and
 * resolver results are released before a function returns.
 */
#include "VantorCore/NetTrail/NetTrailLookups.hpp"

#include "Platform/ProcFs.hpp"
#include "Platform/ProcSockets.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <unordered_map>

namespace NetTrailLookups {

std::vector<std::string> addresses(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Fixing the socket type keeps the resolver from listing an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), "443", &hints, &results) != 0) return {};
    std::set<std::string> texts;
    for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
        std::optional<NetAddress> address;
        if (r->ai_family == AF_INET6) {
            const auto* six = reinterpret_cast<const sockaddr_in6*>(r->ai_addr);
            address = NetAddress::fromBytes(std::string_view(reinterpret_cast<const char*>(&six->sin6_addr), 16));
        } else if (r->ai_family == AF_INET) {
            const auto* four = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
            address = NetAddress::fromBytes(std::string_view(reinterpret_cast<const char*>(&four->sin_addr), 4));
        }
        if (address) texts.insert(address->description());
    }
    ::freeaddrinfo(results);
    return {texts.begin(), texts.end()};
}

std::optional<NetAddress> eventAddress(const NtsEvent& event) {
    const char* bytes = reinterpret_cast<const char*>(event.address.data());
    if (event.family == 4) return NetAddress::fromBytes(std::string_view(bytes, 4));
    if (event.family == 6) return NetAddress::fromBytes(std::string_view(bytes, 16));
    return std::nullopt;
}

int sysctlErrno(const std::string& name, const std::filesystem::path& sysRoot) {
    // A leading dot would turn into a leading slash below, and joining an absolute path discards
    // sysRoot. Slashes are refused so that dots stay the only separators.
    if (name.empty() || name.find('/') != std::string::npos || name.starts_with('.') || name.find("..") != std::string::npos)
        return ENOENT;
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '.', '/');
    int fd = ::open((sysRoot / relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // One byte more than the limit, to tell a full value from a longer one: after 64 bytes the
    // next read returns 0 and the result is 0, while a 65th byte gives ENOMEM.
    char buffer[65];
    std::size_t filled = 0;
    int result = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer + filled, sizeof buffer - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = errno;
            break;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled > 64) {
            result = ENOMEM;  // more than the 64 bytes asked for
            break;
        }
    }
    ::close(fd);
    return result;
}

std::vector<std::string> publicPeers(std::int32_t pid, const std::filesystem::path& procRoot) {
    std::vector<std::uint64_t> inodes = ProcFs::socketInodes(procRoot, pid);
    if (inodes.empty()) return {};
    const std::filesystem::path own = procRoot / std::to_string(pid);
    // Joins two sources by socket inode: the process's descriptors say which sockets it holds, the
    // tables say where each is connected. The tables cover the whole network namespace, so rows of
    // other processes land here too and are never looked up.
    std::unordered_map<std::uint64_t, ProcSockets::Row> established;
    for (const char* table : {"tcp", "tcp6"})
        for (const ProcSockets::Row& row : ProcSockets::rows(own, table))
            if (row.state == ProcSockets::established) established.emplace(row.inode, row);
    std::vector<std::string> out;
    // Walking the inodes and not the map keeps descriptor order; a listening or UDP socket has no
    // entry and is skipped.
    for (std::uint64_t inode : inodes) {
        auto it = established.find(inode);
        if (it == established.end()) continue;
        const ProcSockets::Row& row = it->second;
        const char* bytes = reinterpret_cast<const char*>(row.remote.data());
        auto address = NetAddress::fromBytes(std::string_view(bytes, row.ipv6 ? 16 : 4));
        if (!address || !address->isPublic()) continue;
        out.push_back(address->description() + ":" + std::to_string(row.remotePort));
    }
    return out;
}

}  // namespace NetTrailLookups
