#pragma once
// What one ranking step works from: the kernel's links and default routes, read once, and
// the NetworkManager session, opened when first needed (at most once a step).

#include "VantorCore/NetGuard/NetGuardRank.hpp"

#include "Platform/NetworkManagerDevice.hpp"

#include <algorithm>
#include <memory>
#include <sys/socket.h>

struct NetGuardRank::Tables {
    std::vector<RtNetlink::Link> links;
    std::vector<RtNetlink::Route> routes;  // IPv4 and IPv6 main-table defaults

    // Throws RtNetlinkError.
    static Tables read() {
        Tables tables{RtNetlink::links(), RtNetlink::defaultRoutes(AF_INET)};
        for (RtNetlink::Route& route : RtNetlink::defaultRoutes(AF_INET6)) tables.routes.push_back(std::move(route));
        return tables;
    }
    const RtNetlink::Link* link(const std::string& name) const {
        auto found = std::find_if(links.begin(), links.end(), [&](const RtNetlink::Link& l) { return l.name == name; });
        return found == links.end() ? nullptr : &*found;
    }
};

// For one ranking step: the NetworkManager session, or why there is none.
class NetGuardRank::Manager {
public:
    explicit Manager(NetGuardRank& owner) : owner_(owner) {}
    // Null when NetworkManager is not asked here: no bus address, no bus, not running,
    // another network namespace's, or it could not be told (then `failed()`).
    NetworkManagerDevice::Session* session();
    bool failed() const { return failed_; }

private:
    NetGuardRank& owner_;
    bool tried_ = false;
    bool failed_ = false;
    std::unique_ptr<NetworkManagerDevice::Session> session_;
};
