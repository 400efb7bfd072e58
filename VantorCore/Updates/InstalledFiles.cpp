// Writing the list of an installed copy's own files.

#include "VantorCore/Updates/InstalledFiles.hpp"

#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace InstalledFiles {

namespace fs = std::filesystem;

namespace {

// A desktop entry larger than this is none the install wrote.
constexpr std::size_t largestEntry = 64 * 1024;

}  // namespace

// Walks `folder` but names what it finds under `at`, so the list can be written before the release
// is moved to its final place. With folder /tmp/new and at /opt/k-2, /tmp/new/bin/x is listed as
// /opt/k-2/bin/x.
std::optional<std::string> text(const std::string& folder, const std::string& at, const std::vector<std::string>& outside) {
    const fs::path top(folder);
    const fs::path list = top / listPath;
    std::vector<std::string> inside;
    std::error_code error;
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error)) {
        // The status is the entry's own, not its target's, so a link to a folder is listed like a
        // file instead of being skipped as a folder.
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (fs::is_directory(status) || it->path() == list) continue;
        inside.push_back((fs::path(at) / it->path().lexically_relative(top)).string());
    }
    // A failed step ends the loop too, so the error has to be tested here; otherwise a partial
    // list would pass for a whole one.
    if (error) return std::nullopt;
    std::sort(inside.begin(), inside.end());
    std::string out;
    for (const std::string& path : outside) out += path + "\n";
    for (const std::string& path : inside) out += path + "\n";
    return out + (fs::path(at) / listPath).string() + "\n";
}

bool write(const std::string& folder, const std::string& at, const std::vector<std::string>& outside) {
    const fs::path list = fs::path(folder) / listPath;
    std::error_code error;
    // Made before the walk, which does not change the list, since folders are not named in it.
    fs::create_directories(list.parent_path(), error);
    if (error) return false;
    const std::optional<std::string> listed = text(folder, at, outside);
    return listed && Files::writeAtomically(list, *listed, 0644) && ::chmod(list.c_str(), 0644) == 0;
}

bool entryStarts(const std::string& entry, const std::string& program) {
    struct stat st {};
    // lstat looks at the entry itself, so a link is refused even when it leads to a regular file.
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::optional<std::string> read = Files::readRegular(entry, largestEntry);
    if (!read) return false;
    const std::optional<DesktopEntry::Entry> parsed = DesktopEntry::parse(*read);
    return parsed && parsed->exec && DesktopEntry::program(*parsed->exec) == program;
}

}  // namespace InstalledFiles
