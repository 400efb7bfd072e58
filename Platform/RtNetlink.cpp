#include "Platform/RtNetlink.hpp"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace RtNetlink {

namespace rtNetlinkImpl {

class Socket {
public:
    Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
        if (fd_ < 0) throw RtNetlinkError(std::string("netlink socket: ") + std::strerror(errno));
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            int error = errno;
            ::close(fd_);
            throw RtNetlinkError(std::string("netlink bind: ") + std::strerror(error));
        }
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Sends one dump request and hands every answer message to `each` until the dump ends.
    void dump(const void* request, std::size_t size, const std::function<void(const nlmsghdr&)>& each) {
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, request, size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            throw RtNetlinkError(std::string("netlink send: ") + std::strerror(errno));
        std::vector<char> buffer(1 << 16);
        for (;;) {
            ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw RtNetlinkError(std::string("netlink receive: ") + std::strerror(errno));
            }
            auto length = static_cast<unsigned>(got);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type == NLMSG_DONE) return;
                if (header->nlmsg_type == NLMSG_ERROR) {
                    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                    if (error->error == 0) return;
                    throw RtNetlinkError(std::string("netlink: ") + std::strerror(-error->error));
                }
                each(*header);
            }
        }
    }

private:
    int fd_;
};

std::vector<std::uint8_t> bytesOf(const rtattr* attribute) {
    const auto* data = static_cast<const std::uint8_t*>(RTA_DATA(attribute));
    return {data, data + RTA_PAYLOAD(attribute)};
}

std::string textOf(const rtattr* attribute) {
    const char* data = static_cast<const char*>(RTA_DATA(attribute));
    return std::string(data, ::strnlen(data, RTA_PAYLOAD(attribute)));
}

std::uint32_t numberOf(const rtattr* attribute) {
    std::uint32_t value = 0;
    if (RTA_PAYLOAD(attribute) >= sizeof value) std::memcpy(&value, RTA_DATA(attribute), sizeof value);
    return value;
}

}  // namespace rtNetlinkImpl

using namespace rtNetlinkImpl;

std::vector<Link> links() {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    std::vector<Link> out;
    Socket socket;
    socket.dump(&request, sizeof request, [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&header));
        Link link;
        link.index = info->ifi_index;
        link.flags = info->ifi_flags;
        unsigned length = IFLA_PAYLOAD(&header);
        for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            switch (a->rta_type) {
            case IFLA_IFNAME: link.name = textOf(a); break;
            case IFLA_MASTER: link.master = static_cast<int>(numberOf(a)); break;
            case IFLA_PERM_ADDRESS: link.permAddress = bytesOf(a); break;
            case IFLA_ADDRESS: link.address = bytesOf(a); break;
            case IFLA_LINKINFO: {
                unsigned inner = RTA_PAYLOAD(a);
                for (const rtattr* i = static_cast<const rtattr*>(RTA_DATA(a)); RTA_OK(i, inner); i = RTA_NEXT(i, inner))
                    if (i->rta_type == IFLA_INFO_KIND) link.kind = textOf(i);
                break;
            }
            default: break;
            }
        }
        if (!link.name.empty()) out.push_back(std::move(link));
    });
    return out;
}

std::vector<Route> defaultRoutes(int family) {
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 2;
    request.route.rtm_family = static_cast<unsigned char>(family);
    std::vector<Route> out;
    Socket socket;
    socket.dump(&request, sizeof request, [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWROUTE || header.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return;
        const auto* message = static_cast<const rtmsg*>(NLMSG_DATA(&header));
        if (message->rtm_family != family || message->rtm_dst_len != 0 || message->rtm_type != RTN_UNICAST) return;
        std::uint32_t table = message->rtm_table;
        Route route;
        route.family = family;
        unsigned length = RTM_PAYLOAD(&header);
        for (const rtattr* a = RTM_RTA(message); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            switch (a->rta_type) {
            case RTA_TABLE: table = numberOf(a); break;
            case RTA_OIF: route.outputLink = static_cast<int>(numberOf(a)); break;
            case RTA_PRIORITY: route.metric = numberOf(a); break;
            case RTA_MULTIPATH:
            case RTA_NH_ID: route.sharedNextHops = true; break;
            default: break;
            }
        }
        if (table != RT_TABLE_MAIN) return;
        const auto* start = reinterpret_cast<const std::uint8_t*>(&header);
        route.message.assign(start, start + header.nlmsg_len);
        out.push_back(std::move(route));
    });
    return out;
}

}  // namespace RtNetlink
