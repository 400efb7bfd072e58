/*
 * Collects addresses, byte counters, names and default gateways in read, then leaves the choice of
 * tunnels that count to assemble, which works from the facts handed to it. The address list is the
 * gate: without addresses the reading is empty, and without a running tunnel neither counters nor
 * names are fetched. Both functions fold the address list with tunnelLinks, so they judge links by
 * the same rules. Names pass through a process-wide cache, as asking NetworkManager can take up to
 * its time budget. fullTunnel stands apart and looks at nothing but the link of the default route.
 */
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Readings/Network.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <net/if.h>
#include <optional>
#include <sys/socket.h>
#include <utility>

namespace VPNDetect {

namespace {

const std::vector<std::string> tunnelPrefixes = {"utun", "ppp", "ipsec"};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// What the address list says of one tunnel link.
struct LinkFacts {
    bool up = false;
    std::optional<std::string> ipv4;  // the last one listed
    bool overlay = false;             // an address of the Tailscale range fd7a:115c:a1e0::/48
};

// A link can be listed several times, once for each address, so its facts are gathered over all
// its entries.
std::map<std::string, LinkFacts> tunnelLinks(const std::vector<NetLinks::Address>& addresses) {
    constexpr unsigned upAndRunning = IFF_UP | IFF_RUNNING;
    std::map<std::string, LinkFacts> links;
    for (const NetLinks::Address& a : addresses) {
        if (!isTunnel(a.name)) continue;
        // The record is made before the family is checked, so a tunnel with no IP address still
        // appears here, with `ipv4` empty.
        LinkFacts& link = links[a.name];
        // Both flags must be set in the same entry; a link that is up but not running doesn't
        // count.
        if ((a.flags & upAndRunning) == upAndRunning) link.up = true;
        if (a.family != AF_INET && a.family != AF_INET6) continue;
        std::optional<std::string> text = NetLinks::numericHost(a);
        if (!text) continue;
        if (a.family == AF_INET) {
            link.ipv4 = *text;
        } else if (startsWith(lowered(*text), "fd7a:115c:a1e0")) {
            // The three groups have four digits each, so matching them as text is the same as
            // matching the first 48 bits.
            link.overlay = true;
        }
    }
    return links;
}

// The names last asked of NetworkManager, for the tunnels they were asked for.
struct NameCache {
    // Guards the three fields below, which are replaced together and describe one and the same
    // request.
    std::mutex lock;
    std::string bus;
    std::vector<NetworkManager::LinkRef> links;
    std::map<std::string, std::string> ids;
};

NameCache& nameCache() {
    static NameCache cache;
    return cache;
}

std::map<std::string, std::string> managerIds(const std::string& bus, const std::vector<NetworkManager::LinkRef>& links) {
    NameCache& cache = nameCache();
    // Held during the request as well, so a second caller waits and can then use the fresh answer.
    std::lock_guard<std::mutex> guard(cache.lock);
    // The index is compared too, because a link that is removed and made again under its old name
    // gets a new index and may belong to another connection.
    auto same = [](const NetworkManager::LinkRef& x, const NetworkManager::LinkRef& y) {
        return x.name == y.name && x.index == y.index;
    };
    // The comparison depends on order; the callers' links come out of a sorted map, so the same
    // set arrives in the same order.
    bool unchanged = cache.bus == bus && std::equal(cache.links.begin(), cache.links.end(), links.begin(), links.end(), same);
    if (!unchanged) {
        cache.ids = NetworkManager::activeConnectionIds(bus, links, nameBudgetSeconds);
        cache.bus = bus;
        cache.links = links;
    }
    return cache.ids;
}

// NetworkManager's name of each tunnel link that is up, else the link's alias.
std::map<std::string, std::string> configuredNames(const std::map<std::string, LinkFacts>& links, const Sources& sources) {
    std::vector<NetworkManager::LinkRef> refs;
    for (const auto& [name, facts] : links) {
        // Leaves out links that assemble would drop for the same reasons, so no time is spent on
        // their names.
        if (!facts.up || !facts.ipv4) continue;
        refs.push_back({name, ::if_nametoindex(name.c_str())});
    }
    // This is a copy of the cached answer. The aliases added below stay out of the cache and are
    // read from sysfs anew each time.
    std::map<std::string, std::string> names = managerIds(sources.systemBus, refs);
    for (const NetworkManager::LinkRef& ref : refs) {
        if (names.count(ref.name)) continue;
        std::optional<std::string> alias = TextFile::readTrimmed(sources.sysRoot / "class/net" / ref.name / "ifalias");
        if (alias && !alias->empty()) names[ref.name] = *alias;
    }
    return names;
}

}  // namespace

bool isTunnel(const std::string& name) {
    auto matches = [&](const std::string& prefix) { return startsWith(name, prefix); };
    return std::any_of(tunnelPrefixes.begin(), tunnelPrefixes.end(), matches) ||
           std::any_of(Network::vpnPrefixes.begin(), Network::vpnPrefixes.end(), matches);
}

bool isFilterAddress(const std::string& ipv4) { return startsWith(ipv4, "198.18.") || startsWith(ipv4, "198.19."); }

Reading assemble(const Facts& facts) {
    Reading reading;
    if (facts.addresses.empty()) return reading;
    for (const auto& [name, link] : tunnelLinks(facts.addresses)) {  // a map: sorted by name
        // One missing condition is enough to leave the link out: it must run, have an IPv4
        // address, and be neither an overlay nor a filter's pseudo-tunnel.
        if (!link.up || !link.ipv4 || link.overlay || isFilterAddress(*link.ipv4)) continue;
        VPNTunnel tunnel;
        tunnel.bsdName = name;
        auto named = facts.names.find(name);
        if (named != facts.names.end()) {
            // A second test for the overlay, by its configured name, for links on which no address
            // of its IPv6 range was seen.
            if (lowered(named->second).find("tailscale") != std::string::npos) continue;
            tunnel.name = named->second;
        } else {
            tunnel.name = "VPN (" + name + ")";
        }
        // A link without a counter entry is still reported, with both byte counts at 0.
        auto counted = facts.counters.find(name);
        if (counted != facts.counters.end()) {
            tunnel.inBytes = counted->second.in;
            tunnel.outBytes = counted->second.out;
        }
        reading.tunnels.push_back(std::move(tunnel));
    }
    // Independent of the tunnels found. As a set, it holds two routes through the same link and
    // gateway once, and the order of the routes makes no difference when readings are compared.
    for (const NetLinks::Gateway& g : facts.gateways) {
        if (!isTunnel(g.link)) reading.underlay.insert(g.link + " " + g.address);
    }
    return reading;
}

Reading read(const Sources& sources) {
    Facts facts;
    facts.addresses = sources.addresses ? sources.addresses() : std::vector<NetLinks::Address>{};
    if (facts.addresses.empty()) return {};
    std::map<std::string, LinkFacts> links = tunnelLinks(facts.addresses);
    bool anyUp = std::any_of(links.begin(), links.end(), [](const auto& l) { return l.second.up; });
    if (anyUp) {
        facts.counters = NetLinks::byteCounters(sources.procRoot);
        facts.names = configuredNames(links, sources);
    }
    facts.gateways = NetLinks::defaultGateways(sources.procRoot);
    return assemble(facts);
}

bool fullTunnel(const std::filesystem::path& procRoot) {
    std::optional<std::string> primary = Network::primaryInterface(procRoot);
    return primary && isTunnel(*primary);
}

}  // namespace VPNDetect
