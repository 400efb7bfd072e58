/*
 * Probes a fixed list of shells with access() and returns the match without the root prefix.
 */
#include "Platform/JobShell.hpp"

#include <unistd.h>

namespace JobShell {

std::string path(const std::filesystem::path& root) {
    for (const char* candidate : {"/bin/zsh", "/bin/bash", "/bin/sh"}) {
        // Joining an absolute path would discard `root`.
        const std::filesystem::path at = root / std::filesystem::path(candidate).relative_path();
        if (::access(at.c_str(), X_OK) == 0) return candidate;
    }
    return "/bin/sh";
}

}  // namespace JobShell
