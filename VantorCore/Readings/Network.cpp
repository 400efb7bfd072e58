#include "VantorCore/Readings/Network.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>
#include <sys/socket.h>

namespace Network {

namespace {

bool startsWithAny(const std::string& name, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.rfind(p, 0) == 0; });
}

bool isVpn(const std::string& name) { return startsWithAny(name, vpnPrefixes); }

std::string lowered(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The interface table as Linux gives it. Names shown to the owner come from the link's
// own description (ifalias) when set; an iPhone's USB tethering (driver ipheth) and
// host-to-host Thunderbolt networking (driver thunderbolt-net) get names that say so.
// The type: "IEEE80211" when the link has a wireless folder or a phy80211 link,
// "Ethernet" for an adapter of ARP type 1, none otherwise.
InterfaceTable buildTable(const std::filesystem::path& sysRoot) {
    InterfaceTable table;
    for (const std::string& name : NetLinks::linkNames(sysRoot)) {
        auto link = NetLinks::link(name, sysRoot);
        if (!link) continue;
        InterfaceInfo info;
        info.physical = link->physical;
        if (!link->alias.empty()) {
            info.displayName = Utf8::repaired(link->alias);
        } else if (link->driver == "ipheth") {
            info.displayName = "iPhone USB";
        } else if (link->driver == "thunderbolt-net") {
            info.displayName = "Thunderbolt Networking";
        }
        if (link->wireless) {
            info.type = "IEEE80211";
        } else if (link->physical && link->hardwareType == 1) {
            info.type = "Ethernet";
        }
        table[name] = std::move(info);
    }
    return table;
}

struct TableCache {
    std::mutex lock;
    std::optional<std::filesystem::path> root;
    double builtAt = 0;
    InterfaceTable table;
};

TableCache& tableCache() {
    static TableCache cache;
    return cache;
}

bool hidden(const std::string& name) { return startsWithAny(name, hiddenPrefixes); }

NetworkConnection::Kind classify(const std::string& name, const InterfaceTable& table) {
    using Kind = NetworkConnection::Kind;
    auto it = table.find(name);
    const InterfaceInfo* info = it == table.end() ? nullptr : &it->second;
    if (info && info->type == "IEEE80211") return Kind::wifi;
    if (isVpn(name)) return Kind::vpn;
    if (info && info->displayName && lowered(*info->displayName).find("iphone") != std::string::npos) {
        return Kind::iphone;
    }
    if (info && info->displayName && info->displayName->rfind("Thunderbolt", 0) == 0) return Kind::thunderbolt;
    if (!info || !info->type) return Kind::other;
    if (*info->type == "Ethernet") return Kind::ethernet;
    return Kind::other;
}

double rate(std::uint64_t before, std::uint64_t after, double window) {
    return after >= before ? static_cast<double>(after - before) / window : 0.0;
}

}  // namespace

InterfaceTable interfaceTable(const std::filesystem::path& sysRoot, const std::string& mustHave) {
    TableCache& cache = tableCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    double now = Clock::monotonicSeconds();
    bool fresh = cache.root == sysRoot && now - cache.builtAt < 60;
    bool complete = mustHave.empty() || cache.table.count(mustHave) != 0;
    if (!fresh || !complete) {
        cache.table = buildTable(sysRoot);
        cache.root = sysRoot;
        cache.builtAt = now;
    }
    return cache.table;
}

ByteCounters counters(const Sources& sources) {
    ByteCounters out;
    for (auto& [name, count] : NetLinks::byteCounters(sources.procRoot)) {
        if (!hidden(name)) out.emplace(name, count);
    }
    return out;
}

std::optional<std::string> primaryInterface(const std::filesystem::path& procRoot) {
    return NetLinks::defaultRouteLink(procRoot);
}

bool hasRoutableAddress(const std::string& name, const std::vector<NetLinks::Address>& addresses) {
    for (const auto& a : addresses) {
        if (a.name != name) continue;
        if (a.family == AF_INET && a.bytes.size() == 4) return true;
        if (a.family == AF_INET6 && a.bytes.size() == 16 && !(a.bytes[0] == 0xfe && (a.bytes[1] & 0xc0) == 0x80)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ipv4Address(const std::string& name, const std::vector<NetLinks::Address>& addresses) {
    for (const auto& a : addresses) {
        if (a.name == name && a.family == AF_INET) return NetLinks::numericHost(a);
    }
    return std::nullopt;
}

std::vector<NetworkConnection> connections(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                           std::optional<double> window, const Sources& sources) {
    std::vector<NetLinks::Address> addresses = sources.addresses ? sources.addresses() : std::vector<NetLinks::Address>{};
    std::set<std::string> withAddress, running;
    for (const auto& a : addresses) {
        if (a.family == AF_INET || a.family == AF_INET6) withAddress.insert(a.name);
        // IFF_UP | IFF_RUNNING
        if ((a.flags & 0x41u) == 0x41u) running.insert(a.name);
    }
    InterfaceTable table = interfaceTable(sources.sysRoot);
    std::optional<std::string> primaryName = primaryInterface(sources.procRoot);
    std::optional<WiFiReading> wifi = wifiReading(sources);
    bool timed = window && *window > 0;

    bool rebuilt = false;  // a link the table does not know yet rebuilds it, once per call
    std::vector<NetworkConnection> list;
    for (const std::string& name : running) {
        if (!withAddress.count(name)) continue;
        if (hidden(name) || !hasRoutableAddress(name, addresses)) continue;
        if (!rebuilt && !table.count(name) && !isVpn(name)) {
            table = interfaceTable(sources.sysRoot, name);
            rebuilt = true;
        }

        NetworkConnection c;
        c.bsdName = Utf8::repaired(name);
        c.kind = classify(name, table);
        auto info = table.find(name);
        if (c.kind == NetworkConnection::Kind::vpn) {
            c.name = "VPN";
        } else if (info != table.end() && info->second.displayName) {
            c.name = *info->second.displayName;
        } else {
            c.name = c.bsdName;
        }
        if (c.kind != NetworkConnection::Kind::vpn) {
            // The adapter's "speed" in Mbit/s stands for the link-level baud rate.
            if (auto mbps = NetLinks::speedMbps(name, sources.sysRoot)) c.linkBitsPerSec = *mbps * 1e6;
            if (c.kind == NetworkConnection::Kind::wifi && wifi && wifi->name == name && wifi->txMbps) {
                c.linkBitsPerSec = *wifi->txMbps * 1e6;
            }
        }
        if (c.kind == NetworkConnection::Kind::wifi && wifi && wifi->name == name) c.wifi = wifi->details;
        c.primary = primaryName && *primaryName == name;
        if (timed && before) {
            auto b = before->find(name);
            auto a = after.find(name);
            if (b != before->end() && a != after.end()) {
                c.inBytesPerSec = rate(b->second.in, a->second.in, *window);
                c.outBytesPerSec = rate(b->second.out, a->second.out, *window);
            }
        }
        c.address = ipv4Address(name, addresses);
        list.push_back(std::move(c));
    }
    std::stable_sort(list.begin(), list.end(), [](const NetworkConnection& x, const NetworkConnection& y) {
        if (x.primary != y.primary) return x.primary;
        return x.bsdName < y.bsdName;
    });
    return list;
}

std::pair<double, double> totals(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                 std::optional<double> window) {
    if (!window || !(*window > 0) || !before) return {0, 0};
    double in = 0, out = 0;
    for (const auto& [name, a] : after) {
        if (hidden(name) || isVpn(name)) continue;
        auto b = before->find(name);
        if (b == before->end()) continue;
        if (a.in < b->second.in || a.out < b->second.out) continue;
        in += static_cast<double>(a.in - b->second.in) / *window;
        out += static_cast<double>(a.out - b->second.out) / *window;
    }
    return {in, out};
}

std::pair<double, double> totals(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                 std::optional<double> window, const Sources& sources) {
    // A bridge, bond, VLAN or tunnel carries bytes its adapters count already.
    InterfaceTable table = interfaceTable(sources.sysRoot);
    ByteCounters adapters;
    for (const auto& [name, count] : after) {
        auto known = table.find(name);
        if (known == table.end() || known->second.physical) adapters.emplace(name, count);
    }
    return totals(before, adapters, window);
}

std::optional<NetworkConnection> primary(const SensorReport* report) {
    if (!report || !report->connections || report->connections->empty()) return std::nullopt;
    for (const auto& c : *report->connections) {
        if (c.primary) return c;
    }
    return report->connections->front();
}

std::string speed(double bitsPerSecond) {
    // Formatted without the locale, so the decimal point is always a point.
    auto fixed = [](double value, int precision) {
        char buffer[64];
        auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
        return ec == std::errc() ? std::string(buffer, p) : std::string("0");
    };
    if (bitsPerSecond >= 1e9) {
        std::string text = fixed(bitsPerSecond / 1e9, 1) + " Gbit/s";
        for (size_t at = text.find(".0 "); at != std::string::npos; at = text.find(".0 ")) text.replace(at, 3, " ");
        return text;
    }
    return fixed(bitsPerSecond / 1e6, 0) + " Mbit/s";
}

}  // namespace Network
