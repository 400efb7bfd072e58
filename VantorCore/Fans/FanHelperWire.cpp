#include "VantorCore/Fans/FanHelperWire.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace FanHelperWire {

std::string line(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

namespace {

// The line with each number that no double holds (1e400) written as null: the JSON reader
// turns down a whole document for one such number. Strings are passed over whole. Only
// a line the reader turned down is rewritten, so a number too small for a double (which
// the reader takes as 0) goes to null only beside one too large.
std::string overflowAsNull(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, line.size());
            out.append(line.substr(i, end - i));
            i = end;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < line.size() && std::string_view("0123456789+-.eE").find(line[end]) != std::string_view::npos) ++end;
            const std::string_view number = line.substr(i, end - i);
            double value = 0;
            const bool overflows =
                std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range;
            out += overflows ? std::string_view("null") : number;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<nlohmann::json> object(std::string_view line) {
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded()) value = nlohmann::json::parse(overflowAsNull(line), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value, std::int64_t low, std::int64_t high) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            const auto signedN = static_cast<std::int64_t>(n);
            return signedN >= low && signedN <= high ? std::optional(signedN) : std::nullopt;
        }
        const auto n = value.get<std::int64_t>();
        return n >= low && n <= high ? std::optional(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> speed(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double n = value.get<double>();
    // 2^63 is the first value beyond a signed 64-bit integer.
    if (!std::isfinite(n) || n >= 9223372036854775808.0 || n < -9223372036854775808.0) return std::nullopt;
    return n;
}

}  // namespace FanHelperWire
