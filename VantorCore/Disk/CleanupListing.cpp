/*
 * Wraps the POSIX directory and stat calls so that a failure becomes an absent value or false,
 * which lets callers pass over entries that vanish or cannot be read. No state is kept between
 * calls. Links are treated differently: kind and date describe the link itself, while the folder
 * test follows it.
 */
#include "VantorCore/Disk/CleanupListing.hpp"

#include "VantorCore/Text/Lowered.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cleanup {

std::optional<std::vector<std::string>> entryNames(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // From here the stream owns the descriptor and closedir releases it; it is closed by hand only
    // when fdopendir fails.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<mode_t> entryKind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mode & S_IFMT;
}

std::optional<Date> modificationDate(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    using namespace std::chrono;
    return Date(duration_cast<Date::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // "a.tar.GZ" gives "gz", while ".profile" gives an empty text because its only dot comes
    // first.
    if (dot == std::string::npos || dot == 0) return {};
    return Text::lowered(name.substr(dot + 1));
}

Date distantPast() { return Clock::fromSecondsSince1970(-3.0e9); }

}  // namespace Cleanup
