/*
 * Turns tab-separated range lines into the bytes of an owner table in one pass, then a check. Each
 * line is split, validated and filed under its address family, while its name and network are
 * interned into lists that later lines refer to by index. The ranges are then sorted and tested
 * for overlap before AsnTable::raw writes them. That order matters, because raw keeps the order it
 * is given and lookups need sorted ranges.
 */
#include "VantorCore/NetTrail/AsnTableSource.hpp"

#include "VantorCore/NetTrail/AsnTable.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>
#include <vector>

namespace AsnTableSource {

namespace {

struct Range {
    NetAddress first;
    NetAddress last;
    std::uint32_t asn;
    std::size_t line;
};

// Empty fields are kept, so "a\t\tb" gives three. For the last field tab is npos, and substr cuts
// the huge length down to the rest of the line.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// Overlaps are found after sorting; report the later of the two lines.
void checkNoOverlap(std::vector<Range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    // Comparing neighbours is enough, since every range has first <= last. Ends are inclusive: a
    // range ending at the address where the next begins counts as an overlap.
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (!(ranges[i - 1].last < ranges[i].first))
            throw AsnTableSourceError(std::max(ranges[i - 1].line, ranges[i].line), "overlaps line " +
                                      std::to_string(std::min(ranges[i - 1].line, ranges[i].line)));
}

std::vector<AsnTable::RangeText> texts(const std::vector<Range>& ranges) {
    std::vector<AsnTable::RangeText> out;
    out.reserve(ranges.size());
    for (const auto& r : ranges) out.push_back({r.first.description(), r.last.description(), r.asn});
    return out;
}

}  // namespace

std::string image(std::istream& lines, std::string_view date) {
    std::vector<std::string> owners;
    std::map<std::string, std::uint32_t> ownerIndex;
    std::vector<AsnTable::Asn> asns;
    std::map<std::tuple<std::uint32_t, std::string, std::string>, std::uint32_t> asnIndex;
    std::vector<Range> v4, v6;

    std::string line;
    std::size_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty()) continue;
        std::vector<std::string_view> f = fields(line);
        if (f.size() != 5) throw AsnTableSourceError(number, "expected five tab-separated fields");
        std::optional<NetAddress> first = NetAddress::parse(f[0]), last = NetAddress::parse(f[1]);
        if (!first || !last) throw AsnTableSourceError(number, "not an address");
        if (first->v6 != last->v6) throw AsnTableSourceError(number, "mixed address families");
        if (last < *first) throw AsnTableSourceError(number, "first address after the last");
        std::uint32_t asn = 0;
        auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), asn);
        // The end check refuses trailing characters: "12x" parses as 12 but stops before the x.
        if (ec != std::errc() || end != f[2].data() + f[2].size() || f[2].empty())
            throw AsnTableSourceError(number, "not an AS number");
        if (f[3].size() > 2) throw AsnTableSourceError(number, "country code longer than two letters");
        if (f[4].size() > 65535) throw AsnTableSourceError(number, "name longer than 65535 bytes");

        std::string name(f[4]);
        // The index offered is the list's size before the push, so it equals the position the new
        // name gets.
        auto [owner, newOwner] = ownerIndex.try_emplace(name, static_cast<std::uint32_t>(owners.size()));
        if (newOwner) owners.push_back(name);
        // One AS number with two names or two countries makes two entries.
        auto key = std::make_tuple(asn, name, std::string(f[3]));
        auto [entry, newEntry] = asnIndex.try_emplace(key, static_cast<std::uint32_t>(asns.size()));
        if (newEntry) asns.push_back({asn, owner->second, std::string(f[3])});
        (first->v6 ? v6 : v4).push_back({*first, *last, entry->second, number});
    }
    checkNoOverlap(v4);
    checkNoOverlap(v6);
    return AsnTable::raw(date, owners, asns, texts(v4), texts(v6));
}

}  // namespace AsnTableSource
