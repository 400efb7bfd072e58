#pragma once
// Where a walk that removes or moves files stops: at every mount point below the folder
// it started from. Another file system mounted inside has a device number of its own,
// but a bind mount of a folder or a single file of the same file system shares the
// device number with everything around it: only the mount id tells them apart. The id
// comes from statx (STATX_MNT_ID); where the kernel's statx lacks it, from the `mnt_id`
// line /proc/self/fdinfo shows for an open descriptor, which is the same number.
//
// A walk takes its boundary from the open folder it starts at and asks it about every
// entry before it goes into it or removes it. An entry on another mount is a mount
// point: it is left as it is and reported, never entered and never emptied.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace MountBoundary {

// The id of the mount the open file lies on; nothing, with errno set, when it cannot
// be read.
std::optional<std::uint64_t> mountOf(int descriptor);

// The id of the mount that the entry `name` of the open folder lies on, the entry not
// followed: for a mount point, the mount on it. Nothing, with errno set (ENOENT when it
// is gone), when it cannot be read.
std::optional<std::uint64_t> mountAt(int folder, const char* name);

// The mount id of an open descriptor as <proc>/self/fdinfo shows it: the fallback of
// the two above.
std::optional<std::uint64_t> mountFromFdinfo(int descriptor, const std::filesystem::path& proc = "/proc");

// The mount a walk started on.
struct Boundary {
    std::uint64_t mount = 0;

    // The boundary of a walk from the open folder `top`; nothing, with errno set, when
    // its mount cannot be read.
    static std::optional<Boundary> of(int top);

    // Whether the open file lies beyond the boundary, on another mount: a mount point
    // met below the top. Nothing, with errno set, when that cannot be told.
    std::optional<bool> beyond(int descriptor) const;
    // The same for the entry `name` of the open folder `folder`, not followed.
    std::optional<bool> beyondAt(int folder, const char* name) const;

    // What one look at an entry tells a walk: its kind (the S_IFMT bits of st_mode)
    // and whether it lies beyond the boundary.
    struct Entry {
        unsigned kind = 0;
        bool beyond = false;
    };
    // The entry `name` of the open folder `folder`, not followed; nothing, with errno
    // set, when it cannot be looked at.
    std::optional<Entry> look(int folder, const char* name) const;

    friend bool operator==(const Boundary&, const Boundary&) = default;
};

}  // namespace MountBoundary
