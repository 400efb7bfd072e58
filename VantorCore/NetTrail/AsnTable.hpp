#pragma once
// The owner table: which network announces an address, read offline from "asn-table.bin"
// (a raw-DEFLATE image of sorted address ranges), found by binary search. Immutable once
// loaded, so any number of threads may read one table.

#include "VantorCore/NetTrail/NetAddress.hpp"
#include "VantorCore/NetTrail/NetOwner.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Input the table builder cannot encode.
struct AsnTableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AsnTable {
public:
    struct Asn {
        std::uint32_t number = 0;
        std::uint32_t owner = 0;  // index into the owner names
        std::string country;
    };
    // One range as the builder takes it: first and last address as text, index into the
    // autonomous-system entries.
    struct RangeText {
        std::string first;
        std::string last;
        std::uint32_t asn = 0;
    };

    // Where the table ships beside the running executable; none when no candidate exists.
    static std::optional<std::filesystem::path> bundled(const std::filesystem::path& executable);
    // Any fault of the file (unreadable, not inflating, wrong magic, cut short, counts over
    // their limits, indexes out of range) gives none.
    static std::optional<AsnTable> load(const std::filesystem::path& file);
    // From the compressed file bytes, or from the inflated image when `raw` is given.
    static std::optional<AsnTable> parse(std::optional<std::string_view> packed, std::optional<std::string_view> raw);
    // The inflated image of a table; the ranges of each family are written in the order given
    // (sorted and not overlapping, for lookups to work). Throws AsnTableError.
    static std::string raw(std::string_view date, const std::vector<std::string>& owners, const std::vector<Asn>& asns,
                           const std::vector<RangeText>& v4, const std::vector<RangeText>& v6);

    // The owner of a public address covered by a range; none otherwise.
    std::optional<NetOwner> owner(const NetAddress& address) const;

    const std::string& date() const { return date_; }
    std::size_t ownerCount() const { return owners_.size(); }
    std::size_t rangeCount() const { return v4First_.size() + v6First_.size(); }

private:
    AsnTable() = default;
    NetOwner ownerOfEntry(std::uint32_t asnIndex) const;

    std::string date_;
    std::vector<std::string> owners_;
    std::vector<Asn> asns_;
    std::vector<std::uint32_t> v4First_;
    std::vector<std::uint32_t> v4Last_;
    std::vector<std::uint32_t> v4Asn_;
    std::vector<NetAddress> v6First_;
    std::vector<NetAddress> v6Last_;
    std::vector<std::uint32_t> v6Asn_;
};
