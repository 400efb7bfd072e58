#include "VantorCore/Fans/FanHelperWire.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace FanHelperWire {

std::string line(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<nlohmann::json> object(std::string_view line) {
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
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
