/*
 * Reads a dotted version number out of free text and orders two such numbers part by part, as
 * integers and not as text.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Text/Pattern.hpp"

#include <charconv>

namespace Cleanup {

std::optional<std::vector<std::int64_t>> versionNumbers(std::string_view text) {
    // Needs two to four dotted parts and no digit or comma right before: "Tool 15.4.1" gives {15,
    // 4, 1}, "Tool 15" gives nothing.
    static const Text::Pattern version(R"((?<![\d,])\d+(\.\d+){1,3})");
    const auto matches = version.matches(text);
    if (matches.empty()) return std::nullopt;
    const std::string& found = matches.front().text;
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // After the last part `start` becomes size + 1, which ends the loop.
    while (start <= found.size()) {
        std::size_t dot = found.find('.', start);
        if (dot == std::string::npos) dot = found.size();
        std::int64_t number = 0;
        const char* first = found.data() + start;
        const char* last = found.data() + dot;
        if (first != last) {
            const auto [end, error] = std::from_chars(first, last, number);
            if (error == std::errc() && end == last) numbers.push_back(number);
        }
        start = dot + 1;
    }
    if (numbers.empty()) return std::nullopt;
    return numbers;
}

bool versionPrecedes(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    // All shared parts are equal, so the shorter one comes first: {1, 2} precedes {1, 2, 0}. Equal
    // lists do not precede each other.
    return a.size() < b.size();
}

}  // namespace Cleanup
