/*
 * Names and moves damaged list files and writes encoded ones; the header's load and write
 * templates do the decoding and encoding.
 */
#include "VantorCore/Power/PowerListFile.hpp"

#include <cmath>
#include <cstdio>

namespace PowerListFile {

fs::path damagedName(const fs::path& file, Date now) {
    // Whole seconds: 1700000000.9 gives the suffix ".damaged-1700000000".
    const auto seconds = static_cast<long long>(std::floor(Clock::secondsSince1970(now)));
    return file.parent_path() / (file.filename().string() + ".damaged-" + std::to_string(seconds));
}

bool setAside(const fs::path& file, Date now) {
    return std::rename(file.c_str(), damagedName(file, now).c_str()) == 0;
}

bool writeBytes(const fs::path& file, const std::optional<std::string>& bytes) {
    // Without encoded bytes, no folder or file is touched.
    if (!bytes) return false;
    if (!Files::createDirectories(file.parent_path(), 0777)) return false;
    return Files::writeAtomically(file, *bytes);
}

}  // namespace PowerListFile
