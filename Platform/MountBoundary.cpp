#include "Platform/MountBoundary.hpp"

#include "Platform/BeneathFiles.hpp"
#include "Platform/TextFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace MountBoundary {

namespace {

// Looks without following the entry, without setting off an automount and without
// asking a network file system to bring its attributes up to date.
constexpr int lookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// One statx of an entry for `mask` (STATX_MNT_ID added); false, with errno set, when
// the entry cannot be looked at. `hasMount` tells whether this kernel gave the mount id.
bool looked(int folder, const char* name, int flags, unsigned mask, struct statx& st, bool& hasMount) {
    hasMount = false;
    if (::statx(folder, name, flags, mask | STATX_MNT_ID, &st) != 0) return false;
    hasMount = (st.stx_mask & STATX_MNT_ID) != 0;
    return true;
}

// The mount id of an entry read through a descriptor of its own, for kernels whose
// statx does not give it.
std::optional<std::uint64_t> mountThroughDescriptor(int folder, const char* name) {
    const BeneathFiles::Descriptor entry(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) return std::nullopt;
    return mountFromFdinfo(entry.get());
}

std::optional<bool> differs(std::uint64_t top, const std::optional<std::uint64_t>& found) {
    if (!found) return std::nullopt;
    return *found != top;
}

}  // namespace

std::optional<std::uint64_t> mountFromFdinfo(int descriptor, const std::filesystem::path& proc) {
    std::ifstream in(proc / "self/fdinfo" / std::to_string(descriptor));
    if (!in) {
        errno = ENOENT;
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::string_view key = "mnt_id:";
    for (std::string_view line : TextFile::lines(text)) {
        if (!line.starts_with(key)) continue;
        if (auto id = TextFile::wholeNumber<std::uint64_t>(TextFile::trimmed(line.substr(key.size())))) return id;
    }
    errno = ENOTSUP;
    return std::nullopt;
}

std::optional<std::uint64_t> mountOf(int descriptor) {
    struct statx st {};
    bool hasMount = false;
    if (!looked(descriptor, "", lookFlags | AT_EMPTY_PATH, 0, st, hasMount)) {
        if (errno != ENOSYS) return std::nullopt;
    } else if (hasMount) {
        return st.stx_mnt_id;
    }
    return mountFromFdinfo(descriptor);
}

std::optional<std::uint64_t> mountAt(int folder, const char* name) {
    struct statx st {};
    bool hasMount = false;
    if (!looked(folder, name, lookFlags, 0, st, hasMount)) {
        if (errno != ENOSYS) return std::nullopt;
    } else if (hasMount) {
        return st.stx_mnt_id;
    }
    return mountThroughDescriptor(folder, name);
}

std::optional<Boundary> Boundary::of(int top) {
    const std::optional<std::uint64_t> id = mountOf(top);
    if (!id) return std::nullopt;
    return Boundary{*id};
}

std::optional<bool> Boundary::beyond(int descriptor) const { return differs(mount, mountOf(descriptor)); }

std::optional<bool> Boundary::beyondAt(int folder, const char* name) const {
    return differs(mount, mountAt(folder, name));
}

std::optional<Boundary::Entry> Boundary::look(int folder, const char* name) const {
    struct statx st {};
    bool hasMount = false;
    if (looked(folder, name, lookFlags, STATX_TYPE, st, hasMount) && hasMount) {
        return Entry{static_cast<unsigned>(st.stx_mode & S_IFMT), st.stx_mnt_id != mount};
    }
    struct stat old {};
    if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    const std::optional<bool> away = differs(mount, mountThroughDescriptor(folder, name));
    if (!away) return std::nullopt;
    return Entry{static_cast<unsigned>(old.st_mode & S_IFMT), *away};
}

}  // namespace MountBoundary
