#pragma once
// Sizes and rates as the rows paired devices get carry them: whole MiB, whole KiB per
// second, truncated; nothing for an absent figure or a rate that is not finite or does
// not fit.

#include <cmath>
#include <cstdint>
#include <optional>

namespace WireFigures {

inline std::optional<std::int64_t> mebibytes(const std::optional<std::uint64_t>& bytes) {
    return bytes ? std::optional<std::int64_t>(static_cast<std::int64_t>(*bytes >> 20)) : std::nullopt;
}

inline std::optional<std::int64_t> kibibytesPerSecond(const std::optional<double>& rate) {
    if (!rate || !std::isfinite(*rate)) return std::nullopt;
    const double k = std::trunc(*rate / 1024.0);
    if (k < -9.0e18 || k > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(k);
}

}  // namespace WireFigures
