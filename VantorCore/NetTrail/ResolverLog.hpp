#pragma once
// Lines of a resolver's log that record the start of a name query: when, for which
// process, and the resolver's hash of the name asked for. Pure parsing: no resolver on
// Linux writes such lines with process ids, so nothing in this system reads a live log.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ResolverLog {

struct Ask {
    Date time;
    std::int32_t pid = 0;
    std::string hash;  // the text between "<dn:" and the next ">", unchanged
    friend bool operator==(const Ask&, const Ask&) = default;
};

// The log predicate that selects the query-start lines.
inline constexpr std::string_view predicate =
    R"(process == "mDNSResponder" AND (composedMessage CONTAINS "DNSServiceQueryRecord START" OR composedMessage CONTAINS "DNSServiceGetAddrInfo START"))";

// The pattern a line must match: group 1 the time stamp, 2 the process id, 3 the hash.
inline constexpr std::string_view linePattern =
    R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+) .*START -- (?:qname|hostname): .*?client pid: (\d+) \(.*?\), name hash: <dn:([^>]+)>)";

// The record of one line, its time stamp read in the time zone `timeZone` (an IANA
// identifier); nothing when the line is not a complete query-start line. Safe to call
// from several threads.
std::optional<Ask> parse(std::string_view line, const std::string& timeZone);

}  // namespace ResolverLog
