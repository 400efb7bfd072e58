/*
 * Maps a public IP address to the owner of its network from a compact binary table. load reads a
 * compressed file, parse inflates and checks it through a Cursor, and owner searches the ranges by
 * binary search. A range points to an autonomous-system entry by index, and the entry points to an
 * owner name the same way. raw writes the uncompressed image that parse reads, so the two must
 * agree on field order, sizes and byte order.
 */
#include "VantorCore/NetTrail/AsnTable.hpp"

#include "VantorCore/NetTrail/RawDeflate.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Written first by raw and compared first by parse, so a change here makes existing tables
// unreadable.
constexpr std::string_view magic = "TKAS0001";
// Largest accepted count, for owner names and for autonomous-system entries alike.
constexpr std::uint32_t maxNames = 9'999'999;
constexpr std::uint32_t maxRanges = 49'999'999;
// No table comes near this; a stream inflating past it is refused rather than filling memory.
constexpr std::size_t maxImageBytes = std::size_t{1} << 30;

// Reads the image front to back; a read past the end gives zero bytes, moves to the end
// and marks the parse failed.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    std::string_view take(std::size_t n) {
        // Compares with what is left instead of adding to the position, so a large n cannot
        // overflow; at_ never passes the end. Taking zero bytes gives an empty view without
        // failing.
        if (bytes_.size() - at_ < n) {
            failed_ = true;
            at_ = bytes_.size();
            return {};
        }
        std::string_view out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }
    // Lowest byte first, whatever the machine's own order: the bytes 1, 2, 0, 0 give 513.
    std::uint32_t u32() {
        std::string_view b = take(4);
        if (b.empty()) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
    std::uint16_t u16() {
        std::string_view b = take(2);
        if (b.empty()) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    // Unlike the integers, an address is stored highest byte first: the first eight bytes form the
    // high half.
    NetAddress v6() {
        std::string_view b = take(16);
        if (b.empty()) return NetAddress::ipv6(0, 0);
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        std::uint64_t high = 0, low = 0;
        for (int i = 0; i < 8; ++i) high = (high << 8) | p[i];
        for (int i = 8; i < 16; ++i) low = (low << 8) | p[i];
        return NetAddress::ipv6(high, low);
    }
    bool failed() const { return failed_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Undoes the padding done by raw: a one-letter code comes back without its space, and two blanks
// give an empty string.
std::string trimmedCountry(std::string_view two) {
    std::string text = Utf8::repaired(two);
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t count32(std::size_t n, const char* what) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw AsnTableError(std::string("too many ") + what);
    return static_cast<std::uint32_t>(n);
}

// The family is checked because the caller keeps only the low 32 bits for IPv4; an IPv6 address
// let through would be cut to a wrong number.
NetAddress rangeBound(const std::string& text, bool v6) {
    std::optional<NetAddress> a = NetAddress::parse(text);
    if (!a) throw AsnTableError("not an address: " + text);
    if (a->v6 != v6) throw AsnTableError((v6 ? "not an IPv6 address: " : "not an IPv4 address: ") + text);
    return *a;
}

}  // namespace

// Tries the places in order and returns the first that exists. For /opt/app/bin/tool these are
// /opt/app/Resources, /opt/app/share, then Resources in /opt/app/bin, /opt/app, /opt and /. Links
// in the executable's path are resolved first; if that fails, the path is used as given.
std::optional<std::filesystem::path> AsnTable::bundled(const std::filesystem::path& executable) {
    std::error_code ec;
    std::filesystem::path e = std::filesystem::canonical(executable, ec);
    if (ec) e = executable;
    std::filesystem::path d = e.parent_path();
    const std::filesystem::path inResources = std::filesystem::path("Resources") / "NetTrail" / "asn-table.bin";
    std::vector<std::filesystem::path> candidates{
        d.parent_path() / inResources,
        d.parent_path() / "share" / "tavrin-kelvane" / "NetTrail" / "asn-table.bin",
    };
    std::filesystem::path ancestor = d;
    for (int i = 0; i < 5; ++i) {
        candidates.push_back(ancestor / inResources);
        // The root is its own parent, so going on would only repeat it.
        if (!ancestor.has_relative_path()) break;
        ancestor = ancestor.parent_path();
    }
    for (const auto& candidate : candidates)
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
    return std::nullopt;
}

std::optional<AsnTable> AsnTable::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return parse(std::string_view(bytes), std::nullopt);
}

// `raw` is an uncompressed image and wins when both are given; `packed` is inflated first. Any
// damage gives nothing, never a partly filled table.
std::optional<AsnTable> AsnTable::parse(std::optional<std::string_view> packed, std::optional<std::string_view> raw) {
    // Declared out here because `image` only points into it and is read until the end.
    std::optional<std::string> inflated;
    std::string_view image;
    if (raw) {
        image = *raw;
    } else {
        if (!packed) return std::nullopt;
        inflated = RawDeflate::inflate(*packed, maxImageBytes);
        if (!inflated) return std::nullopt;
        image = *inflated;
    }

    Cursor c(image);
    if (c.take(magic.size()) != magic) return std::nullopt;
    AsnTable t;
    std::string_view dateField = c.take(16);
    // The date ends at the first zero byte, or fills all 16 bytes when there is none.
    t.date_ = Utf8::repaired(dateField.substr(0, std::min(dateField.find('\0'), dateField.size())));
    // The declarators are evaluated from left to right, so the reads follow the order in which raw
    // writes the counts.
    std::uint32_t names = c.u32(), entries = c.u32(), ranges4 = c.u32(), ranges6 = c.u32();
    if (c.failed() || names > maxNames || entries > maxNames || ranges4 > maxRanges || ranges6 > maxRanges)
        return std::nullopt;

    // Reserve no more than the image can hold, so a lying header cannot claim memory.
    std::size_t room = image.size();
    // The divisors are the smallest size of one record: 2 for a name's length, 10 for an entry, 12
    // for an IPv4 range, 36 for an IPv6 range. A 1000-byte image claiming 9,999,999 names reserves
    // 500.
    t.owners_.reserve(std::min<std::size_t>(names, room / 2));
    for (std::uint32_t i = 0; i < names && !c.failed(); ++i) t.owners_.push_back(Utf8::repaired(c.take(c.u16())));
    t.asns_.reserve(std::min<std::size_t>(entries, room / 10));
    for (std::uint32_t i = 0; i < entries && !c.failed(); ++i) {
        Asn a;
        a.number = c.u32();
        a.owner = c.u32();
        a.country = trimmedCountry(c.take(2));
        // This check and those on the range indexes let ownerOfEntry index both vectors without
        // checking again.
        if (a.owner >= names) return std::nullopt;
        t.asns_.push_back(std::move(a));
    }
    std::size_t reserve4 = std::min<std::size_t>(ranges4, room / 12);
    t.v4First_.reserve(reserve4);
    t.v4Last_.reserve(reserve4);
    t.v4Asn_.reserve(reserve4);
    for (std::uint32_t i = 0; i < ranges4 && !c.failed(); ++i) {
        t.v4First_.push_back(c.u32());
        t.v4Last_.push_back(c.u32());
        std::uint32_t index = c.u32();
        if (index >= entries) return std::nullopt;
        t.v4Asn_.push_back(index);
    }
    std::size_t reserve6 = std::min<std::size_t>(ranges6, room / 36);
    t.v6First_.reserve(reserve6);
    t.v6Last_.reserve(reserve6);
    t.v6Asn_.reserve(reserve6);
    for (std::uint32_t i = 0; i < ranges6 && !c.failed(); ++i) {
        t.v6First_.push_back(c.v6());
        t.v6Last_.push_back(c.v6());
        std::uint32_t index = c.u32();
        if (index >= entries) return std::nullopt;
        t.v6Asn_.push_back(index);
    }
    // A truncated image ends the loops early with zeros in its last record, so the whole table is
    // refused here.
    if (c.failed()) return std::nullopt;
    return t;
}

NetOwner AsnTable::ownerOfEntry(std::uint32_t asnIndex) const {
    const Asn& a = asns_[asnIndex];
    return {owners_[a.owner], a.number, a.country};
}

// Relies on the ranges of each family being in ascending order and not overlapping; parse keeps
// the order of the file and does not sort.
std::optional<NetOwner> AsnTable::owner(const NetAddress& address) const {
    if (!address.isPublic()) return std::nullopt;
    if (!address.v6) {
        auto value = static_cast<std::uint32_t>(address.low);
        // Finds the first range starting after the address and steps back one. With ranges 100-150
        // and 200-250, 120 falls in the first, 170 is past its end and has no owner, and 50 lies
        // before all of them.
        auto after = std::upper_bound(v4First_.begin(), v4First_.end(), value);
        if (after == v4First_.begin()) return std::nullopt;
        std::size_t i = static_cast<std::size_t>(after - v4First_.begin()) - 1;
        if (v4Last_[i] < value) return std::nullopt;
        return ownerOfEntry(v4Asn_[i]);
    }
    auto after = std::upper_bound(v6First_.begin(), v6First_.end(), address);
    if (after == v6First_.begin()) return std::nullopt;
    std::size_t i = static_cast<std::size_t>(after - v6First_.begin()) - 1;
    if (v6Last_[i] < address) return std::nullopt;
    return ownerOfEntry(v6Asn_[i]);
}

// Ranges are written in the order given, so the caller must sort them for owner to work. Owner and
// entry indexes are not checked here; parse refuses one out of range. Throws AsnTableError for an
// oversized count or name and for a bad address.
std::string AsnTable::raw(std::string_view date, const std::vector<std::string>& owners, const std::vector<Asn>& asns,
                          const std::vector<RangeText>& v4, const std::vector<RangeText>& v6) {
    std::string out(magic);
    // Exactly 16 bytes: a longer date is cut, a ten-byte one gets six zero bytes.
    std::string dateField(date.substr(0, 16));
    dateField.resize(16, '\0');
    out += dateField;
    putU32(out, count32(owners.size(), "owner names"));
    putU32(out, count32(asns.size(), "autonomous-system entries"));
    putU32(out, count32(v4.size(), "IPv4 ranges"));
    putU32(out, count32(v6.size(), "IPv6 ranges"));
    for (const auto& name : owners) {
        if (name.size() > 65535) throw AsnTableError("owner name longer than 65535 bytes");
        // The length goes low byte first, as u16 reads it: 300 becomes 44, 1.
        out.push_back(static_cast<char>(name.size() & 0xFF));
        out.push_back(static_cast<char>(name.size() >> 8));
        out += name;
    }
    for (const auto& a : asns) {
        putU32(out, a.number);
        putU32(out, a.owner);
        // Two bytes in any case: a shorter code is padded with spaces, a longer one cut.
        out += (a.country + "  ").substr(0, 2);
    }
    for (const auto& r : v4) {
        putU32(out, static_cast<std::uint32_t>(rangeBound(r.first, false).low));
        putU32(out, static_cast<std::uint32_t>(rangeBound(r.last, false).low));
        putU32(out, r.asn);
    }
    for (const auto& r : v6) {
        out += rangeBound(r.first, true).bytes();
        out += rangeBound(r.last, true).bytes();
        putU32(out, r.asn);
    }
    return out;
}
