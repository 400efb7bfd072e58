#include "tavvan/SizeText.hpp"

#include <cstdio>

namespace tavvan {

std::string fixedWidthSize(std::optional<std::int64_t> bytes) {
    if (!bytes) return "      ? GB";
    // Wide enough for the largest 64-bit size.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%7.1f GB", static_cast<double>(*bytes) / 1073741824.0);
    return buffer;
}

}  // namespace tavvan
