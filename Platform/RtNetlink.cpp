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
#include <algorithm>
#include <functional>
#include <optional>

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

    // Sends one change and waits for the kernel's answer to it; throws with the kernel's
    // text (its extended message too, when it gives one) when it refuses.
    void change(std::vector<std::uint8_t> message) {
        int on = 1;
        ::setsockopt(fd_, SOL_NETLINK, NETLINK_EXT_ACK, &on, sizeof on);
        auto* request = reinterpret_cast<nlmsghdr*>(message.data());
        request->nlmsg_seq = ++sequence_;
        request->nlmsg_pid = 0;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            throw RtNetlinkError(std::string("netlink send: ") + std::strerror(errno), errno);
        std::vector<char> buffer(1 << 16);
        for (;;) {
            ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw RtNetlinkError(std::string("netlink receive: ") + std::strerror(errno), errno);
            }
            auto length = static_cast<unsigned>(got);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type != NLMSG_ERROR || header->nlmsg_seq != sequence_) continue;
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                if (error->error == 0) return;
                std::string text = std::strerror(-error->error);
                if (std::string detail = extendedText(*header, *error); !detail.empty()) text += " (" + detail + ")";
                throw RtNetlinkError("netlink: " + text, -error->error);
            }
        }
    }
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
    // NLMSGERR_ATTR_MSG of an error answer, when there is one.
    static std::string extendedText(const nlmsghdr& header, const nlmsgerr& error) {
        if (!(header.nlmsg_flags & NLM_F_ACK_TLVS)) return {};
        std::size_t offset = NLMSG_HDRLEN + sizeof error;
        if (!(header.nlmsg_flags & NLM_F_CAPPED)) offset += error.msg.nlmsg_len - NLMSG_HDRLEN;
        offset = NLMSG_ALIGN(offset);
        const auto* base = reinterpret_cast<const char*>(&header);
        while (offset + NLA_HDRLEN <= header.nlmsg_len) {
            nlattr attribute{};
            std::memcpy(&attribute, base + offset, sizeof attribute);
            if (attribute.nla_len < NLA_HDRLEN || offset + attribute.nla_len > header.nlmsg_len) break;
            if ((attribute.nla_type & NLA_TYPE_MASK) == NLMSGERR_ATTR_MSG) {
                const char* text = base + offset + NLA_HDRLEN;
                return std::string(text, ::strnlen(text, attribute.nla_len - NLA_HDRLEN));
            }
            offset += NLA_ALIGN(attribute.nla_len);
        }
        return {};
    }

    int fd_;
    std::uint32_t sequence_ = 100;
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

// A dump request of `type`, the family's own header (`Body`) after the netlink header.
template <class Body> struct DumpRequest {
    nlmsghdr header;
    Body body;
};

template <class Body> DumpRequest<Body> dumpRequest(std::uint16_t type, std::uint32_t sequence) {
    DumpRequest<Body> request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    return request;
}

}  // namespace rtNetlinkImpl

using namespace rtNetlinkImpl;

std::vector<Link> links() {
    // The counters are most of what the kernel would write for each link, and none is read here.
    struct {
        nlmsghdr header;
        ifinfomsg info;
        rtattr extension;
        std::uint32_t mask;
    } request{};
    static_assert(sizeof request == NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_LENGTH(sizeof(std::uint32_t)));
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.extension.rta_type = IFLA_EXT_MASK;
    request.extension.rta_len = RTA_LENGTH(sizeof request.mask);
    request.mask = RTEXT_FILTER_SKIP_STATS;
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

std::vector<Address> addresses() {
    auto request = dumpRequest<ifaddrmsg>(RTM_GETADDR, 1);
    request.body.ifa_family = AF_UNSPEC;
    std::vector<Address> out;
    Socket socket;
    socket.dump(&request, sizeof request, [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWADDR || header.nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return;
        const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(&header));
        Address address;
        address.index = static_cast<int>(info->ifa_index);
        address.family = info->ifa_family;
        std::vector<std::uint8_t> local, peer;
        unsigned length = IFA_PAYLOAD(&header);
        for (const rtattr* a = IFA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            switch (a->rta_type) {
            case IFA_LOCAL: local = bytesOf(a); break;
            case IFA_ADDRESS: peer = bytesOf(a); break;
            case IFA_LABEL: address.label = textOf(a); break;
            default: break;
            }
        }
        address.bytes = local.empty() ? std::move(peer) : std::move(local);
        out.push_back(std::move(address));
    });
    return out;
}

std::vector<Route> defaultRoutes(int family) {
    auto request = dumpRequest<rtmsg>(RTM_GETROUTE, 2);
    request.body.rtm_family = static_cast<unsigned char>(family);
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
            case RTA_MULTIPATH: {
                route.sharedNextHops = true;
                std::size_t left = RTA_PAYLOAD(a);
                const auto* hop = static_cast<const rtnexthop*>(RTA_DATA(a));
                while (left >= sizeof(rtnexthop) && hop->rtnh_len >= sizeof(rtnexthop) && hop->rtnh_len <= left) {
                    route.nextHopLinks.push_back(hop->rtnh_ifindex);
                    const auto step = static_cast<std::size_t>(RTNH_ALIGN(hop->rtnh_len));
                    left -= std::min(step, left);
                    hop = RTNH_NEXT(hop);
                }
                break;
            }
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

namespace rtNetlinkImpl {

// The route's message rebuilt as a request of `type`: header and route header kept (but
// for the flags only the kernel sets), every attribute kept but the metric and the cache
// figures, and the metric given when there is one.
std::vector<std::uint8_t> rebuilt(const Route& route, std::uint16_t type, std::uint16_t flags,
                                  std::optional<std::uint32_t> metric) {
    if (route.message.size() < NLMSG_LENGTH(sizeof(rtmsg))) throw RtNetlinkError("netlink: not a route message");
    std::vector<std::uint8_t> kept(route.message.begin(), route.message.end());
    const auto* source = reinterpret_cast<const nlmsghdr*>(kept.data());
    const std::size_t total = std::min<std::size_t>(source->nlmsg_len, kept.size());
    std::vector<std::uint8_t> out(NLMSG_SPACE(sizeof(rtmsg)), 0);
    std::memcpy(out.data() + NLMSG_HDRLEN, kept.data() + NLMSG_HDRLEN, sizeof(rtmsg));
    auto* head = reinterpret_cast<rtmsg*>(out.data() + NLMSG_HDRLEN);
    // Dead and link-down marks are the kernel's to give; a request carrying them is refused.
    head->rtm_flags &= RTNH_F_ONLINK;
    // `out` grows below, which moves it: what is needed of the header is taken now.
    const unsigned char family = head->rtm_family;
    auto append = [&](const std::uint8_t* attribute, std::size_t length) {
        const std::size_t at = out.size();
        out.resize(at + RTA_ALIGN(length), 0);
        std::memcpy(out.data() + at, attribute, length);
    };
    auto appendNumber = [&](unsigned short type, std::uint32_t value) {
        std::uint8_t attribute[RTA_LENGTH(sizeof(std::uint32_t))]{};
        rtattr header{static_cast<unsigned short>(RTA_LENGTH(sizeof(std::uint32_t))), type};
        std::memcpy(attribute, &header, sizeof header);
        std::memcpy(attribute + RTA_LENGTH(0), &value, sizeof value);
        append(attribute, sizeof attribute);
    };
    // An expiring IPv6 route (a router advertisement's) tells its time left only in the
    // cache figures, in clock ticks; a new one is given it in seconds.
    std::optional<std::uint32_t> expires;
    bool expiresGiven = false;
    std::size_t offset = NLMSG_SPACE(sizeof(rtmsg));
    while (offset + sizeof(rtattr) <= total) {
        rtattr attribute{};
        std::memcpy(&attribute, kept.data() + offset, sizeof attribute);
        if (attribute.rta_len < sizeof(rtattr) || offset + attribute.rta_len > total) break;
        if (attribute.rta_type == RTA_EXPIRES) expiresGiven = true;
        if (attribute.rta_type == RTA_CACHEINFO && attribute.rta_len >= RTA_LENGTH(sizeof(rta_cacheinfo))) {
            rta_cacheinfo cache{};
            std::memcpy(&cache, kept.data() + offset + RTA_LENGTH(0), sizeof cache);
            const long ticks = ::sysconf(_SC_CLK_TCK);
            if (cache.rta_expires > 0 && ticks > 0)
                expires = static_cast<std::uint32_t>((static_cast<long>(cache.rta_expires) + ticks - 1) / ticks);
        }
        if (attribute.rta_type != RTA_PRIORITY && attribute.rta_type != RTA_CACHEINFO)
            append(kept.data() + offset, attribute.rta_len);
        offset += RTA_ALIGN(attribute.rta_len);
    }
    if (expires && !expiresGiven && type == RTM_NEWROUTE && family == AF_INET6)
        appendNumber(RTA_EXPIRES, *expires);
    if (metric) appendNumber(RTA_PRIORITY, *metric);
    auto* header = reinterpret_cast<nlmsghdr*>(out.data());
    header->nlmsg_len = static_cast<std::uint32_t>(out.size());
    header->nlmsg_type = type;
    header->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    return out;
}

}  // namespace rtNetlinkImpl

void addWithMetric(const Route& route, std::uint32_t metric) {
    // Without "exclusive": another link's route at the same metric is no obstacle.
    Socket().change(rebuilt(route, RTM_NEWROUTE, NLM_F_CREATE, metric));
}

void remove(const Route& route) {
    Socket().change(rebuilt(route, RTM_DELROUTE, 0, route.metric));
}

RouteWatch::RouteWatch() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE)) {
    if (fd_ < 0) throw RtNetlinkError(std::string("netlink socket: ") + std::strerror(errno), errno);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        int error = errno;
        ::close(fd_);
        throw RtNetlinkError(std::string("netlink bind: ") + std::strerror(error), error);
    }
}

RouteWatch::~RouteWatch() { ::close(fd_); }

bool RouteWatch::drain() {
    bool changed = false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Lost news (ENOBUFS) counts as a change: the tables must be read again.
        if (got < 0 && errno == ENOBUFS) {
            changed = true;
            continue;
        }
        return changed;
    }
}

}  // namespace RtNetlink
