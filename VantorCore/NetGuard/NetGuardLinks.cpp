/*
 * Turns the kernel's link and default-route tables into the list the guard chooses from. One pass
 * over the routes finds each link's lowest metric, a second over the links drops the unsuitable
 * ones and describes the rest, and a sort then orders them by those metrics. The overload without
 * arguments feeds the live tables into the same code.
 */
#include "VantorCore/NetGuard/NetGuardLinks.hpp"

#include "Platform/NetLinks.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"
#include "VantorCore/Readings/Network.hpp"

#include <algorithm>
#include <map>
#include <sys/socket.h>
#include <tuple>

namespace NetGuardSystem {

namespace netGuardLinksImpl {

bool hidden(const std::string& name) {
    return std::any_of(Network::hiddenPrefixes.begin(), Network::hiddenPrefixes.end(),
                       [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
}

// The high four bits are written first, so the bytes 0x0a and 0xff become "0a:ff". No bytes give
// an empty string.
std::string hardwareText(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ':';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace netGuardLinksImpl

using namespace netGuardLinksImpl;

std::vector<NetGuardService> services(const std::vector<RtNetlink::Link>& links,
                                      const std::vector<RtNetlink::Route>& ipv4Defaults,
                                      const std::filesystem::path& sysRoot) {
    std::map<int, std::uint32_t> routeMetric;  // link index → the lowest own metric of its defaults
    for (const RtNetlink::Route& route : ipv4Defaults) {
        // Index 0 names no link, so such a route cannot give one a metric.
        if (route.outputLink == 0) continue;
        std::uint32_t metric = ownMetric(route.metric);
        auto [at, added] = routeMetric.emplace(route.outputLink, metric);
        // A link with defaults at 600 and 1000100 has own metrics 600 and 100, and 100 stays.
        // Being ranked last therefore does not move a link in this list.
        if (!added) at->second = std::min(at->second, metric);
    }
    struct Kept {
        NetGuardService service;
        std::optional<std::uint32_t> metric;
    };
    std::vector<Kept> kept;
    for (const RtNetlink::Link& link : links) {
        if (link.name.rfind("lo", 0) == 0 || VPNDetect::isTunnel(link.name) || hidden(link.name) || link.master) continue;
        std::optional<std::uint32_t> metric;
        if (auto at = routeMetric.find(link.index); at != routeMetric.end()) metric = at->second;
        std::optional<NetLinks::Link> facts = NetLinks::link(link.name, sysRoot);
        // Facts that cannot be read count as no adapter, so only a default route then keeps the
        // link.
        if (!(facts && facts->physical) && !metric) continue;
        NetGuardService service;
        // An empty or all-zero address counts as none. The id then rests on the link's name and
        // changes when the link is renamed.
        bool permanent = std::any_of(link.permAddress.begin(), link.permAddress.end(), [](std::uint8_t b) { return b != 0; });
        service.id = permanent ? "mac:" + hardwareText(link.permAddress) : "link:" + link.name;
        service.bsd = link.name;
        Network::InterfaceTable table = Network::interfaceTable(sysRoot, link.name);
        auto info = table.find(link.name);
        service.name = info != table.end() && info->second.displayName && !info->second.displayName->empty()
                           ? *info->second.displayName
                           : link.name;
        service.present = metric.has_value();
        service.wifi = facts && facts->wireless;
        kept.push_back({std::move(service), metric});
    }
    // False sorts before true, so links with a metric come first: eth0 at 100, wlan0 at 600, then
    // usb0 without a route.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return std::make_tuple(!a.metric, a.metric.value_or(0), a.service.bsd) <
               std::make_tuple(!b.metric, b.metric.value_or(0), b.service.bsd);
    });
    std::vector<NetGuardService> out;
    for (Kept& k : kept) out.push_back(std::move(k.service));
    return out;
}

std::vector<NetGuardService> services() {
    try {
        return services(RtNetlink::links(), RtNetlink::defaultRoutes(AF_INET));
    } catch (const RtNetlink::RtNetlinkError&) {
        return {};
    }
}

std::optional<std::string> primaryInterface() { return Network::primaryInterface(); }

}  // namespace NetGuardSystem
