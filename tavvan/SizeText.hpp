#pragma once
// Sizes as the disk, cleanup and uninstall lines show them in a column (Text::sizeText).

#include <cstdint>
#include <optional>
#include <string>

namespace tavvan {

// The size right-aligned in ten characters, or "      ? GB" for an unknown size, so the
// columns stay aligned; a longer size is never cut.
std::string fixedWidthSize(std::optional<std::int64_t> bytes);

}  // namespace tavvan
