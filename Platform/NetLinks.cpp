/*
 * Answers questions about network links by reading kernel tables in /proc, link folders in /sys
 * and the lists RtNetlink returns. The functions keep no state and can be called in any order;
 * since the byte counts are cumulative, a rate needs two calls and the time between them. The text
 * readers share one pattern: split into lines, split into words, check the number of words,
 * convert, and skip a line that does not fit. A missing source leads to an empty or absent result
 * and not to an exception from the checks here.
 */
#include "Platform/NetLinks.hpp"

#include "Platform/Files.hpp"
#include "Platform/RtNetlink.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <limits>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NetLinks {

namespace {

// Calls `each(name, fields)` for every "  name: field field ..." line of /proc/net/dev
// and /proc/net/wireless; the name ends at the first ':'.
template <class F> void forEachInterfaceLine(std::string_view text, F each) {
    for (std::string_view line : TextFile::lines(text)) {
        // Splits at the colon and not at a blank, so a first number that directly follows the
        // colon is still read as a field. The header lines of /proc/net/dev have no colon and drop
        // out here.
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(TextFile::trimmed(line.substr(0, colon)));
        if (name.empty()) continue;
        each(name, TextFile::words(line.substr(colon + 1)));
    }
}

bool present(const fs::path& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link counts as present even when its target cannot be
    // reached.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

ByteCounters byteCounters(const fs::path& procRoot) {
    ByteCounters out;
    auto text = Files::read(procRoot / "net/dev");
    if (!text) return out;
    // "  eth0: rxbytes rxpackets ... (8 receive fields) txbytes ...": received bytes are
    // the first field, sent bytes the ninth.
    forEachInterfaceLine(*text, [&](const std::string& name, const std::vector<std::string_view>& fields) {
        // Guards fields[8]. For "eth0: 100 2 0 0 0 0 0 0 300 4 ..." the result is 100 bytes in and
        // 300 out.
        if (fields.size() < 9) return;
        auto in = TextFile::wholeNumber<std::uint64_t>(fields[0]);
        auto out8 = TextFile::wholeNumber<std::uint64_t>(fields[8]);
        // The link is left out instead of being stored with 0, which a caller comparing two
        // readings could take for a counter that started again.
        if (!in || !out8) return;
        out[name] = ByteCount{*in, *out8};
    });
    return out;
}

std::optional<Link> link(const std::string& name, const fs::path& sysRoot) {
    // The name becomes one component of a path. An empty name or "." would mean class/net itself,
    // and ".." or a slash would lead to another folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    fs::path folder = sysRoot / "class/net" / name;
    struct stat st {};
    // stat follows the entry, because /sys/class/net holds links to the device folders. The folder
    // test turns away plain files found there, such as bonding_masters.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    Link l;
    l.name = name;
    l.physical = present(folder / "device");
    l.wireless = present(folder / "wireless") || present(folder / "phy80211");
    // From here on each fact is optional: one that cannot be read keeps its default and does not
    // make the whole link absent.
    if (auto t = TextFile::readTrimmed(folder / "type")) l.hardwareType = TextFile::wholeNumber<int>(*t);
    l.speedMbps = speedMbps(name, sysRoot);
    std::error_code ec;
    // A target such as "../../../bus/pci/drivers/e1000e" gives "e1000e". Software links have no
    // such entry, and the driver stays empty.
    fs::path driver = fs::read_symlink(folder / "device/driver", ec);
    if (!ec) l.driver = driver.filename().string();
    if (auto a = TextFile::readTrimmed(folder / "ifalias")) l.alias = *a;
    return l;
}

std::optional<double> speedMbps(const std::string& name, const fs::path& sysRoot) {
    // Repeats the check in link() because callers may also come here directly.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    auto mbps = TextFile::readWholeNumber(sysRoot / "class/net" / name / "speed");
    if (!mbps || *mbps <= 0) return std::nullopt;
    return static_cast<double>(*mbps);
}

std::vector<std::string> linkNames(const fs::path& sysRoot) {
    std::vector<std::string> out;
    std::error_code ec;
    // An error while opening gives an empty list; one during the walk ends it with the names found
    // so far. Entries are not checked to be folders, so link() may still return nothing for a name
    // from this list.
    for (fs::directory_iterator it(sysRoot / "class/net", ec), end; !ec && it != end; it.increment(ec)) {
        out.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// As getifaddrs lists them (each link, then each address with its link's flags), from the
// kernel's tables without the links' counters, which getifaddrs has the kernel write for every
// link and which make up most of its time.
std::vector<Address> addresses() {
    std::vector<Address> out;
    try {
        const std::vector<RtNetlink::Link> links = RtNetlink::links();
        const std::vector<RtNetlink::Address> assigned = RtNetlink::addresses();
        // Holds pointers into `links`, which therefore must not change or go away while the map is
        // in use.
        std::map<int, const RtNetlink::Link*> byIndex;
        for (const RtNetlink::Link& link : links) {
            byIndex.emplace(link.index, &link);
            out.push_back(Address{link.name, link.flags, AF_PACKET, {}});
        }
        for (const RtNetlink::Address& a : assigned) {
            auto link = byIndex.find(a.index);
            // The two tables are asked for one after the other, so an address may belong to a link
            // that appeared in between. Without its link there are no flags to report, and it is
            // skipped.
            if (link == byIndex.end()) continue;
            // An address of unexpected length keeps its entry but loses its bytes, so numericHost
            // returns nothing for it.
            const bool sized = (a.family == AF_INET && a.bytes.size() == 4) || (a.family == AF_INET6 && a.bytes.size() == 16);
            // An IPv4 address may carry a label of its own, such as "eth0:1", which takes the
            // place of the link's name; IPv6 addresses use the link's name.
            out.push_back(Address{a.family == AF_INET && !a.label.empty() ? a.label : link->second->name,
                                  link->second->flags, a.family, sized ? a.bytes : std::vector<std::uint8_t>{}});
        }
    } catch (const RtNetlink::RtNetlinkError&) {
        return {};  // as documented: no list when the kernel cannot be asked
    }
    return out;
}

std::optional<std::string> numericHost(const Address& address) {
    // INET6_ADDRSTRLEN includes the terminating zero and is also long enough for the IPv4 form.
    char buffer[INET6_ADDRSTRLEN] = {};
    // inet_ntop reads 4 or 16 bytes by family and knows nothing of the vector's length, so the
    // size has to be checked first.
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
        for (std::string_view line : TextFile::lines(TextFile::afterFirstLine(*text))) {
            auto f = TextFile::words(line);
            if (f.size() < 8) continue;
            auto dest = TextFile::wholeNumber<unsigned long>(f[1], 16);
            auto flags = TextFile::wholeNumber<unsigned>(f[3], 16);
            auto metric = TextFile::wholeNumber<unsigned long long>(f[6]);
            auto mask = TextFile::wholeNumber<unsigned long>(f[7], 16);
            if (!dest || !flags || !metric || !mask) continue;
            // The mask has to be 0 as well: a route for the lower half of the address space also
            // has destination 0 but is no default. Flags 0003 pass, while 0203 has the reject bit
            // and does not.
            if (*dest != 0 || *mask != 0 || !(*flags & routeUp) || (*flags & routeReject)) continue;
            // The strict comparison keeps the first of several routes with equal metrics. Testing
            // `best` first lets a route in even if its metric equals the starting maximum.
            if (!best || *metric < bestMetric) {
                best = std::string(f[0]);
                bestMetric = *metric;
            }
        }
    }
    // Any usable IPv4 default wins here, so IPv4 and IPv6 metrics are never compared with each
    // other.
    if (best) return best;
    // /proc/net/ipv6_route: "dest plen src splen nexthop metric refcnt use flags iface",
    // all hexadecimal. The kernel lists unreachable defaults on "lo" with the reject flag.
    if (auto text = Files::read(procRoot / "net/ipv6_route")) {
        for (std::string_view line : TextFile::lines(*text)) {
            auto f = TextFile::words(line);
            if (f.size() < 10) continue;
            auto plen = TextFile::wholeNumber<unsigned>(f[1], 16);
            auto metric = TextFile::wholeNumber<unsigned long long>(f[5], 16);
            auto flags = TextFile::wholeNumber<unsigned>(f[8], 16);
            if (!plen || !metric || !flags) continue;
            // The destination is 16 bytes written as 32 hex digits and is compared as text. The
            // prefix length must be 0 too, as a longer prefix can have the same all-zero
            // destination.
            if (f[0] != std::string(32, '0') || *plen != 0) continue;
            if (!(*flags & routeUp) || (*flags & routeReject) || f[9] == "lo") continue;
            if (!best || *metric < bestMetric) {
                best = std::string(f[9]);
                bestMetric = *metric;
            }
        }
    }
    return best;
}

std::vector<Gateway> defaultGateways(const fs::path& procRoot) {
    constexpr unsigned routeUp = 0x0001, routeGateway = 0x0002, routeReject = 0x0200;
    std::vector<Gateway> out;
    auto text = Files::read(procRoot / "net/route");
    if (!text) return out;
    for (std::string_view line : TextFile::lines(TextFile::afterFirstLine(*text))) {
        auto f = TextFile::words(line);
        if (f.size() < 8) continue;
        auto dest = TextFile::wholeNumber<unsigned long>(f[1], 16);
        auto gateway = TextFile::wholeNumber<std::uint32_t>(f[2], 16);
        auto flags = TextFile::wholeNumber<unsigned>(f[3], 16);
        auto mask = TextFile::wholeNumber<unsigned long>(f[7], 16);
        if (!dest || !gateway || !flags || !mask || *dest != 0 || *mask != 0) continue;
        // Both bits must be set: 0003 passes, but 0001, a route straight onto the link, has no
        // gateway to report.
        if ((*flags & (routeUp | routeGateway)) != (routeUp | routeGateway) || (*flags & routeReject) || *gateway == 0) {
            continue;
        }
        // The kernel prints the address as the host reads its four bytes in memory order.
        Address a;
        a.family = AF_INET;
        a.bytes.resize(4);
        std::memcpy(a.bytes.data(), &*gateway, 4);
        if (auto dotted = numericHost(a)) out.push_back({std::string(f[0]), *dotted});
    }
    return out;
}

std::vector<WirelessSignal> wirelessSignals(const fs::path& procRoot) {
    std::vector<WirelessSignal> out;
    auto text = Files::read(procRoot / "net/wireless");
    if (!text) return out;
    // " wlan0: 0000   70.  -40.  -256  ...": status, link quality, level, noise; the
    // numbers may end in '.', and a level in dBm is printed below 0.
    forEachInterfaceLine(*text, [&](const std::string& name, const std::vector<std::string_view>& f) {
        if (name.find('|') != std::string::npos) return;  // the column headers
        WirelessSignal s;
        s.name = name;
        // A line with too few fields still yields an entry, so the caller learns of the radio link
        // without a level.
        if (f.size() >= 3) {
            std::string_view level = f[2];
            if (!level.empty() && level.back() == '.') level.remove_suffix(1);
            // "-40." has become "-40" and gives -40. A level of 0 or more is not in dBm and stays
            // absent.
            if (auto v = TextFile::wholeNumber<int>(level); v && *v < 0) s.levelDbm = *v;
        }
        out.push_back(std::move(s));
    });
    return out;
}

}  // namespace NetLinks
