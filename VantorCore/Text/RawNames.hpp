#pragma once
// Enumerations that travel as raw text keep one table of value and text pairs; these
// look a value's text up, and a text's value.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace RawNames {

// The text of `value`; the first entry's text when the table lacks it.
template <class E, std::size_t N> std::string_view nameOf(const std::pair<E, std::string_view> (&names)[N], E value) {
    for (const auto& [v, raw] : names) {
        if (v == value) return raw;
    }
    return names[0].second;
}

// The value whose text is exactly `raw`; absent for any other text.
template <class E, std::size_t N>
std::optional<E> valueOf(const std::pair<E, std::string_view> (&names)[N], std::string_view raw) {
    for (const auto& [v, name] : names) {
        if (name == raw) return v;
    }
    return std::nullopt;
}

}  // namespace RawNames
