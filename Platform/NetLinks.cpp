#include "Platform/NetLinks.hpp"

#include "Platform/Files.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <ifaddrs.h>
#include <limits>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NetLinks {

namespace {

std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) out.emplace_back(line.substr(b, i - b));
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

template <class T> std::optional<T> number(std::string_view s, int base = 10) {
    T value{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> attribute(const fs::path& folder, const char* name) {
    auto text = Files::read(folder / name);
    if (!text) return std::nullopt;
    return trimmed(*text);
}

bool present(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

ByteCounters byteCounters(const fs::path& procRoot) {
    ByteCounters out;
    auto text = Files::read(procRoot / "net/dev");
    if (!text) return out;
    // "  eth0: rxbytes rxpackets ... (8 receive fields) txbytes ...": the name ends at
    // the first ':'; received bytes are the first field, sent bytes the ninth.
    for (std::string_view line : lines(*text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = trimmed(line.substr(0, colon));
        auto fields = words(line.substr(colon + 1));
        if (name.empty() || fields.size() < 9) continue;
        auto in = number<std::uint64_t>(fields[0]);
        auto out8 = number<std::uint64_t>(fields[8]);
        if (!in || !out8) continue;
        out[name] = ByteCount{*in, *out8};
    }
    return out;
}

std::optional<Link> link(const std::string& name, const fs::path& sysRoot) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    fs::path folder = sysRoot / "class/net" / name;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    Link l;
    l.name = name;
    l.physical = present(folder / "device");
    l.wireless = present(folder / "wireless") || present(folder / "phy80211");
    if (auto t = attribute(folder, "type")) l.hardwareType = number<int>(*t);
    if (auto s = attribute(folder, "speed")) {
        if (auto mbps = number<long long>(*s); mbps && *mbps > 0) l.speedMbps = static_cast<double>(*mbps);
    }
    std::error_code ec;
    fs::path driver = fs::read_symlink(folder / "device/driver", ec);
    if (!ec) l.driver = driver.filename().string();
    if (auto a = attribute(folder, "ifalias")) l.alias = *a;
    return l;
}

std::vector<std::string> linkNames(const fs::path& sysRoot) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(sysRoot / "class/net", ec), end; !ec && it != end; it.increment(ec)) {
        out.push_back(it->path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Address> addresses() {
    std::vector<Address> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_name == nullptr) continue;
        Address entry;
        entry.name = a->ifa_name;
        entry.flags = a->ifa_flags;
        if (a->ifa_addr != nullptr) {
            entry.family = a->ifa_addr->sa_family;
            if (entry.family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
                const auto* b = reinterpret_cast<const std::uint8_t*>(&in->sin_addr);
                entry.bytes.assign(b, b + 4);
            } else if (entry.family == AF_INET6) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
                const auto* b = reinterpret_cast<const std::uint8_t*>(&in6->sin6_addr);
                entry.bytes.assign(b, b + 16);
            }
        }
        out.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return out;
}

std::optional<std::string> numericHost(const Address& address) {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.family == AF_INET && address.bytes.size() == 4) {
        if (::inet_ntop(AF_INET, address.bytes.data(), buffer, sizeof buffer) == nullptr) return std::nullopt;
    } else if (address.family == AF_INET6 && address.bytes.size() == 16) {
        if (::inet_ntop(AF_INET6, address.bytes.data(), buffer, sizeof buffer) == nullptr) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return std::string(buffer);
}

std::optional<std::string> defaultRouteLink(const fs::path& procRoot) {
    constexpr unsigned routeUp = 0x0001;
    constexpr unsigned routeReject = 0x0200;
    std::optional<std::string> best;
    unsigned long long bestMetric = std::numeric_limits<unsigned long long>::max();
    // /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", the
    // addresses and flags in hexadecimal; the default route has destination and mask 0.
    if (auto text = Files::read(procRoot / "net/route")) {
        auto all = lines(*text);
        for (size_t i = 1; i < all.size(); ++i) {
            auto f = words(all[i]);
            if (f.size() < 8) continue;
            auto dest = number<unsigned long>(f[1], 16);
            auto flags = number<unsigned>(f[3], 16);
            auto metric = number<unsigned long long>(f[6]);
            auto mask = number<unsigned long>(f[7], 16);
            if (!dest || !flags || !metric || !mask) continue;
            if (*dest != 0 || *mask != 0 || !(*flags & routeUp) || (*flags & routeReject)) continue;
            if (!best || *metric < bestMetric) {
                best = f[0];
                bestMetric = *metric;
            }
        }
    }
    if (best) return best;
    // /proc/net/ipv6_route: "dest plen src splen nexthop metric refcnt use flags iface",
    // all hexadecimal. The kernel lists unreachable defaults on "lo" with the reject flag.
    if (auto text = Files::read(procRoot / "net/ipv6_route")) {
        for (std::string_view line : lines(*text)) {
            auto f = words(line);
            if (f.size() < 10) continue;
            auto plen = number<unsigned>(f[1], 16);
            auto metric = number<unsigned long long>(f[5], 16);
            auto flags = number<unsigned>(f[8], 16);
            if (!plen || !metric || !flags) continue;
            if (f[0] != std::string(32, '0') || *plen != 0) continue;
            if (!(*flags & routeUp) || (*flags & routeReject) || f[9] == "lo") continue;
            if (!best || *metric < bestMetric) {
                best = f[9];
                bestMetric = *metric;
            }
        }
    }
    return best;
}

std::vector<WirelessSignal> wirelessSignals(const fs::path& procRoot) {
    std::vector<WirelessSignal> out;
    auto text = Files::read(procRoot / "net/wireless");
    if (!text) return out;
    // " wlan0: 0000   70.  -40.  -256  ...": status, link quality, level, noise; the
    // numbers may end in '.', and a level in dBm is printed below 0.
    for (std::string_view line : lines(*text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = trimmed(line.substr(0, colon));
        auto f = words(line.substr(colon + 1));
        if (name.empty() || name.find('|') != std::string::npos) continue;
        WirelessSignal s;
        s.name = name;
        if (f.size() >= 3) {
            std::string level = f[2];
            if (!level.empty() && level.back() == '.') level.pop_back();
            if (auto v = number<int>(level); v && *v < 0) s.levelDbm = *v;
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace NetLinks
