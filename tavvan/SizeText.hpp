#pragma once
// Sizes as the disk and cleanup lines show them, in gigabytes of 2^30 bytes.

#include <cstdint>
#include <optional>
#include <string>

namespace tavvan {

// "%7.1f GB", or "      ? GB" for an unknown size, so the columns stay aligned.
std::string fixedWidthSize(std::optional<std::int64_t> bytes);

}  // namespace tavvan
