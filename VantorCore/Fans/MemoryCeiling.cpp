/*
 * Finds a process's leaf cgroup, checks that it may carry a ceiling, and writes or reads its
 * memory settings. leafOf turns a pid into a cgroup path, and set and get take that path later
 * without needing the process. Each of them opens the folder afresh through openLeaf and then
 * works relative to that descriptor, so the settings touched belong to the folder that was opened.
 */
#include "VantorCore/Fans/MemoryCeiling.hpp"

#include "Platform/BeneathFiles.hpp"
#include "Platform/Cgroups.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MemoryCeiling {

namespace {

constexpr const char* noLeaf = "process has no cgroup of its own";

// The leaf's folder, opened beneath the cgroup root without following any link.
std::optional<BeneathFiles::Descriptor> openLeaf(const Roots& roots, const std::string& leaf) {
    // The root cgroup itself is refused, so a ceiling can never land on the whole machine. The
    // leading slash is cut off below because the path is opened relative to the root folder.
    if (leaf.empty() || leaf == "/" || leaf.front() != '/') return std::nullopt;
    try {
        BeneathFiles::Folder root(roots.cgroup);
        return root.openFolder(leaf.substr(1), O_RDONLY);
    } catch (const BeneathFiles::BeneathError&) {
        return std::nullopt;
    }
}

// Errors answer true, so a folder that cannot be listed is treated as having children and leafOf
// rejects it.
bool hasChildFolder(int folder) {
    // The folder is opened a second time because fdopendir takes over its descriptor and closedir
    // closes it; the caller's `folder` must stay open.
    int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return true;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return true;
    }
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> writeSetting(int folder, const char* name, const std::string& value) {
    int fd = ::openat(folder, name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string(name) + ": " + std::strerror(errno);
    const std::string text = value + "\n";
    const bool ok = Files::writeAll(fd, text);
    // close may change errno, so the write's error is kept first.
    const int error = errno;
    ::close(fd);
    if (!ok) return std::string(name) + ": " + std::strerror(error);
    return std::nullopt;
}

std::optional<std::string> readSetting(int folder, const char* name) {
    int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text = Files::readDescriptor(fd, 4096);
    ::close(fd);
    if (!text) return std::nullopt;
    return std::string(TextFile::trimmed(*text));
}

}  // namespace

std::optional<std::uint32_t> owner(const Roots& roots, pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<ProcFs::Status> status = ProcFs::status(roots.proc, pid);
    if (!status || !status->effectiveUid) return std::nullopt;
    return status->effectiveUid;
}

std::optional<std::uint64_t> startTicks(const Roots& roots, pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<ProcFs::Stat> stat = ProcFs::stat(roots.proc, pid, false);
    if (!stat) return std::nullopt;
    return stat->startTicks;
}

std::optional<std::string> leafOf(const Roots& roots, pid_t pid, uid_t caller) {
    std::optional<std::string> cgroup = Cgroups::of(Cgroups::Roots{roots.cgroup, roots.proc}, pid);
    if (!cgroup) return std::nullopt;
    std::optional<BeneathFiles::Descriptor> folder = openLeaf(roots, *cgroup);
    if (!folder) return std::nullopt;
    struct stat info {};
    // The check is made on the open descriptor, not on the path, so it concerns the same folder
    // that hasChildFolder then lists.
    if (::fstat(folder->get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != caller) return std::nullopt;
    if (hasChildFolder(folder->get())) return std::nullopt;
    return cgroup;
}

std::optional<std::string> set(const Roots& roots, const std::string& leaf, std::int64_t megabytes) {
    std::optional<BeneathFiles::Descriptor> folder = openLeaf(roots, leaf);
    if (!folder) return std::string(noLeaf);
    std::string limit = "max";
    std::string swap = "max";
    if (megabytes > 0) {
        // MiB become bytes by a shift of 20: 1024 gives 1073741824. Clamping to `widest` first
        // keeps the result below 2^51, far from overflow.
        limit = std::to_string(static_cast<std::uint64_t>(std::min(megabytes, widest)) << 20);
        swap = "0";
    }
    // A failure at the swap setting below leaves this value in place; undoing it is up to the
    // caller, as setMemoryLimit does.
    if (std::optional<std::string> error = writeSetting(folder->get(), "memory.max", limit)) return error;
    // Without swap accounting the leaf has no memory.swap.max; memory.max alone holds then.
    int fd = ::openat(folder->get(), "memory.swap.max", O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        if (std::optional<std::string> error = writeSetting(folder->get(), "memory.swap.max", swap)) return error;
    }
    return std::nullopt;
}

std::optional<Limit> get(const Roots& roots, const std::string& leaf) {
    std::optional<BeneathFiles::Descriptor> folder = openLeaf(roots, leaf);
    if (!folder) return std::nullopt;
    std::optional<std::string> text = readSetting(folder->get(), "memory.max");
    if (!text) return std::nullopt;
    // No ceiling is a valid answer with -1 megabytes, distinct from the empty result for a failed
    // read.
    if (*text == "max") return Limit{};
    std::optional<std::uint64_t> bytes = TextFile::wholeNumber<std::uint64_t>(*text);
    if (!bytes) return std::nullopt;
    // The shift rounds down to whole MiB, and a value written by set comes back unchanged:
    // 1073741824 gives 1024.
    return Limit{static_cast<std::int64_t>(*bytes >> 20), true};
}

}  // namespace MemoryCeiling
