#include "VantorCore/Assistant/AssistantFiles.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Integration {

std::optional<std::string> folderRefusal(const std::filesystem::path& folder) {
    for (std::filesystem::path at = folder;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return at.string() + " is not a folder";
            // As this process is judged when it makes a file: root passes modes by, a
            // read-only file system refuses everyone.
            if (::faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
                return at.string() + " is not writable (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        const int error = errno;
        if (error == ENOENT && ::lstat(at.c_str(), &st) == 0) return at.string() + " is a link that leads nowhere";
        // Missing, or below something that is not a folder: the folder above says which.
        if (error != ENOENT && error != ENOTDIR) return at.string() + ": " + std::strerror(error);
        std::filesystem::path up = at.parent_path();
        if (up.empty() || up == at) return std::nullopt;
        at = std::move(up);
    }
}

}  // namespace Integration
