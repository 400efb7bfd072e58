#pragma once
// The small JSON-like values of the answers agents read: null, booleans, integers,
// one-place decimals, texts, lists and tables. A table's keys are kept sorted, so the
// written text never depends on the order an answer was built in.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Compact {

// A number written with one digit after the point and no needless digits: 12.5 as 12.5,
// 2.0 as 2, 0.04 as 0. A non-finite one cannot be written.
struct Decimal {
    double value = 0;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

class Value;
using List = std::vector<Value>;
using Table = std::map<std::string, Value, std::less<>>;

class Value {
public:
    enum class Kind { null, boolean, integer, decimal, text, list, table };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::boolean), boolean_(b) {}
    // Whole numbers of any width; an unsigned one beyond the signed range is capped.
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T n) : kind_(Kind::integer), integer_(capped(n)) {}
    Value(Decimal d) : kind_(Kind::decimal), decimal_(d.value) {}
    Value(std::string s) : kind_(Kind::text), text_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::text), text_(s) {}
    Value(const char* s) : kind_(Kind::text), text_(s) {}
    Value(List l);
    Value(Table t);

    Kind kind() const { return kind_; }
    bool boolean() const { return boolean_; }
    std::int64_t integer() const { return integer_; }
    double decimal() const { return decimal_; }
    // Empty unless the value is of that kind.
    const std::string& text() const { return text_; }
    const List& list() const { return list_; }
    const Table& table() const { return table_; }

    friend bool operator==(const Value& a, const Value& b);

private:
    template <class T> static std::int64_t capped(T n) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            return n > static_cast<T>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
        } else {
            return static_cast<std::int64_t>(n);
        }
    }
    // One of these is in use, as `kind_` says; the plain ones are kept apart from the
    // containers so that copying a value never reads an unset member.
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double decimal_ = 0;
    std::string text_;
    List list_;
    Table table_;
};

// The value forms every answer shares.

// `value` as a one-place decimal.
inline Value decimal(double value) { return Decimal{value}; }
// Bytes in GiB (2^30) as a one-place decimal.
Value gib(double bytes);
// Bytes in MiB (2^20) as a one-place decimal; also bytes per second in MiB/s.
Value mib(double bytes);
// Bytes shifted right by 20 bits, as an integer.
Value wholeMiB(std::uint64_t bytes);
// ISO-8601 UTC text with whole seconds: "2025-03-01T08:15:30Z".
Value isoTime(Date date);
// A fraction in percent, rounded to the nearest whole number, halves away from zero.
Value roundedPercent(double fraction);
// `value` rounded to the nearest whole number, halves away from zero.
Value rounded(double value);
// `value` with its fraction dropped (toward zero).
Value truncated(double value);

// The "%.1f" text of `value`: "12.5", "3.0".
std::string oneDecimalText(double value);
// The same without a needless ".0": "12.5", "16", "0"; "nan" or "inf"
// for a non-finite one.
std::string decimalText(double value);
// `value` with its fraction dropped, as text; 0 for a non-finite value, the nearest end
// of the range for one beyond it.
std::string truncatedText(double value);

// The value as UTF-8 JSON text: keys sorted at every level, "/" not escaped, non-ASCII
// text as it is (ill-formed UTF-8 repaired to U+FFFD). With `pretty` one member or
// element per line, indented by two blanks. "{}" when the value cannot be written (a
// non-finite decimal anywhere in it).
std::string json(const Value& value, bool pretty = false);

}  // namespace Compact
