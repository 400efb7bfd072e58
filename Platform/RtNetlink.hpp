#pragma once
// The kernel's link and route tables read over rtnetlink: every link with its index,
// master and permanent address, and the default routes of the main table with their
// metric and the whole route as the kernel gave it, so that a route can be put back as it
// was; a kept route re-added at another metric or deleted, and a watch on route changes.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace RtNetlink {

class RtNetlinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    RtNetlinkError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    // The kernel's errno (EEXIST, ESRCH, EPERM, ...); 0 when the kernel was not reached.
    int code() const { return code_; }

private:
    int code_ = 0;
};

struct Link {
    int index = 0;
    std::string name;
    std::optional<int> master;          // IFLA_MASTER: a bridge or bond member
    std::vector<std::uint8_t> permAddress;  // IFLA_PERM_ADDRESS; empty when the kernel gives none
    std::vector<std::uint8_t> address;      // IFLA_ADDRESS
    std::string kind;                   // IFLA_INFO_KIND ("veth", "bridge", "wireguard", ...)
    unsigned flags = 0;                 // IFF_UP, IFF_RUNNING, ...
};

struct Route {
    int family = 0;        // AF_INET or AF_INET6
    int outputLink = 0;    // RTA_OIF; 0 when the route names none
    std::uint32_t metric = 0;  // RTA_PRIORITY
    // RTA_MULTIPATH or RTA_NH_ID: the route's next hops are not one link's.
    bool sharedNextHops = false;
    // The links of RTA_MULTIPATH's next hops (a next-hop object's are not known here).
    std::vector<int> nextHopLinks;
    // The route's whole message (its header and every attribute), as the kernel sent it.
    std::vector<std::uint8_t> message;
};

// One address of a link, as the kernel lists it.
struct Address {
    int index = 0;                    // the link's
    int family = 0;                   // AF_INET, AF_INET6, ...
    std::vector<std::uint8_t> bytes;  // IFA_LOCAL, else IFA_ADDRESS (a point-to-point link's peer comes second)
    std::string label;                // IFA_LABEL (IPv4 only: "eth0", "eth0:1"); empty when none
};

// Every link, without its counters. Throws RtNetlinkError when the kernel cannot be asked.
std::vector<Link> links();
// Every address of every link, in the kernel's order. Throws RtNetlinkError when the
// kernel cannot be asked.
std::vector<Address> addresses();
// The default routes (destination length 0) of the main table of `family`, in the order
// the kernel lists them. Throws RtNetlinkError when the kernel cannot be asked.
std::vector<Route> defaultRoutes(int family);

// Adds `route` (a message from defaultRoutes) again with `metric`, every other attribute
// as it was. A route already there with the same next hop fails with EEXIST. Throws
// RtNetlinkError with the kernel's text.
void addWithMetric(const Route& route, std::uint32_t metric);
// Deletes `route` (a message from defaultRoutes). Throws RtNetlinkError with the kernel's text.
void remove(const Route& route);

// A socket told of every IPv4 and IPv6 route change, for a poll loop.
class RouteWatch {
public:
    // Throws RtNetlinkError.
    RouteWatch();
    ~RouteWatch();
    RouteWatch(const RouteWatch&) = delete;
    RouteWatch& operator=(const RouteWatch&) = delete;

    int descriptor() const { return fd_; }
    // Reads what is waiting without blocking; true when a route changed (or news was lost).
    bool drain();

private:
    int fd_ = -1;
};

}  // namespace RtNetlink
