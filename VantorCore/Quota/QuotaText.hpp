#pragma once
// The small text rules the quota answer readers share.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace QuotaText {

// The non-empty lines of `text`, cut at LF, CR, CR LF, vertical tab, form feed, U+0085,
// U+2028 and U+2029.
std::vector<std::string_view> lines(std::string_view text);

// `text` without tabs and Unicode space separators at either end.
std::string_view trimmed(std::string_view text);

// A decimal number as written in an answer ("12", "3.5", ".5"); absent for anything
// else, and for a number that is not finite.
std::optional<double> decimal(std::string_view text);

// `value` rounded half away from zero; absent when that does not fit 64 bits.
std::optional<std::int64_t> rounded(double value);

// A share in percent as a window keeps it: rounded half away from zero within 0...100.
int share(double value);

}  // namespace QuotaText
