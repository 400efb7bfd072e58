/*
 * Reads version texts as lists of numbers and compares the lists from the left. Neither step keeps
 * state between calls.
 */
#include "VantorCore/Updates/VersionOrder.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace AppUpdates {

namespace {

// U8_NEXT gives a negative value for malformed UTF-8, which therefore separates numbers like any
// other non-numeric character.
bool numeric(UChar32 c) { return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

// A piece of at most 9 code points; none when one of them is not an ASCII digit.
std::optional<std::int64_t> pieceValue(const std::vector<UChar32>& piece) {
    std::int64_t value = 0;
    // Nine digits stay below 1,000,000,000, so the value cannot overflow: "1234567890" reads as
    // 123456789.
    for (size_t i = 0; i < piece.size() && i < 9; ++i) {
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
        value = value * 10 + (piece[i] - '0');
    }
    return value;
}

}  // namespace

std::vector<std::int64_t> versionNumbers(std::string_view version) {
    std::vector<std::int64_t> numbers;
    std::vector<UChar32> piece;
    auto close = [&] {
        // Adjacent separators, or one at either end, add no number: "1..2" gives 1, 2.
        if (piece.empty()) return;
        if (auto value = pieceValue(piece)) numbers.push_back(*value);
        piece.clear();
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(version.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(version.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (numeric(c)) piece.push_back(c);
        else close();
    }
    close();
    return numbers;
}

bool isNewer(std::string_view a, std::string_view b) {
    const std::vector<std::int64_t> x = versionNumbers(a), y = versionNumbers(b);
    if (x.empty() || y.empty()) return false;
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        // The first difference decides: "1.10" is newer than "1.9" as 10 > 9, while "2" and "2.0"
        // tie, so neither is newer.
        const std::int64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q) return p > q;
    }
    return false;
}

}  // namespace AppUpdates
