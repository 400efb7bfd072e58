/*
 * Builds and compares the values that answers are made of, and turns raw numbers into the units
 * and texts agents read. Sizes become one-place decimals, while rounding and truncation both end
 * in one helper that decides whether a number fits an integer. The text functions do the same job
 * for plain strings, with decimalText trimming what oneDecimalText prints. No state is shared, so
 * calls may come in any order.
 */
#include "VantorCore/Compact/CompactValue.hpp"

#include "VantorCore/Json/IsoDate.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace Compact {

Value::Value(List l) : kind_(Kind::list), list_(std::move(l)) {}
Value::Value(Table t) : kind_(Kind::table), table_(std::move(t)) {}

// Kinds must match before contents are compared, so the integer 2 and the decimal 2.0 are
// different values. A decimal holding NaN is not equal even to itself.
bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.boolean_ == b.boolean_;
    case Value::Kind::integer: return a.integer_ == b.integer_;
    case Value::Kind::decimal: return a.decimal_ == b.decimal_;
    case Value::Kind::text: return a.text_ == b.text_;
    case Value::Kind::list: return a.list_ == b.list_;
    case Value::Kind::table: return a.table_ == b.table_;
    }
    return false;
}

Value gib(double bytes) { return Decimal{bytes / 1073741824.0}; }
Value mib(double bytes) { return Decimal{bytes / 1048576.0}; }
// Drops the remainder: 1,048,575 bytes give 0 and 1,048,576 give 1.
Value wholeMiB(std::uint64_t bytes) { return bytes >> 20; }
Value isoTime(Date date) { return IsoDate::format(date); }

namespace {

// A whole number from a finite value within range; the value itself as a decimal
// otherwise, so that a non-finite one spoils the answer instead of reading as a number.
Value whole(double value) {
    // The bounds lie just inside the 64-bit range, because converting a double beyond that range
    // is undefined.
    if (std::isfinite(value) && value >= -9.2e18 && value <= 9.2e18) return static_cast<std::int64_t>(value);
    return Decimal{value};
}

}  // namespace

// Scales before rounding, so 0.125 becomes 12.5 and then 13.
Value roundedPercent(double fraction) { return rounded(fraction * 100.0); }
Value rounded(double value) { return whole(std::round(value)); }
Value truncated(double value) { return whole(std::trunc(value)); }

std::string oneDecimalText(double value) {
    // Wide enough for the largest double written out in full.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string decimalText(double value) {
    const std::string text = oneDecimalText(value);
    std::string_view kept = text;
    // The suffix goes first and the sign of zero second: -0.04 prints as "-0.0", is cut to "-0"
    // and ends as "0". 15.96 prints as "16.0" and ends as "16".
    if (kept.size() >= 2 && kept.substr(kept.size() - 2) == ".0") kept.remove_suffix(2);
    if (kept == "-0") kept = "0";
    return std::string(kept);
}

std::string truncatedText(double value) {
    // Handled before the range tests, since NaN fails both comparisons and would reach the
    // conversion.
    if (!std::isfinite(value)) return "0";
    if (value >= 9.2e18) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (value <= -9.2e18) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(value));
}

}  // namespace Compact
