#pragma once
// Builds an owner table's image from tab-separated lines
// "first<TAB>last<TAB>asn<TAB>country<TAB>name", one address range per line.

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

// A line that cannot go into the table: its number (from 1) and why.
struct AsnTableSourceError : std::runtime_error {
    AsnTableSourceError(std::size_t line, const std::string& why)
        : std::runtime_error("line " + std::to_string(line) + ": " + why), line(line) {}
    std::size_t line;
};

namespace AsnTableSource {

// The inflated image (owners and networks in order of first use, ranges sorted). Throws
// AsnTableSourceError on a malformed line, a range whose first address lies after its
// last, a range of mixed families or one overlapping an earlier line's.
std::string image(std::istream& lines, std::string_view date);

}  // namespace AsnTableSource
