/*
 * Tries the folders of a PATH value in order and returns the first match.
 */
#include "Platform/ProgramPath.hpp"

#include "Platform/TextFile.hpp"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace ProgramPath {

std::string find(const std::string& program, const char* searchPath) {
    // A null value, as getenv gives for an unset PATH, finds nothing.
    if (!searchPath || program.empty() || program.find('/') != std::string::npos) return {};
    for (std::string_view folder : TextFile::words(searchPath, ":")) {
        if (folder.empty() || folder.front() != '/') continue;  // only absolute folders
        std::string candidate = std::string(folder) + "/" + program;
        std::error_code ec;
        // Folders can carry the execute permission too, hence the regular file test; its error
        // code makes a missing folder a non-match instead of an exception.
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string find(const std::string& program) { return find(program, std::getenv("PATH")); }

}  // namespace ProgramPath
