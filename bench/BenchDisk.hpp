#pragma once
// The other disk the move benchmarks move to: TAVRIN_RELOCATION_BENCH_DISK (a file system
// mounted there); else, as root, a 32 GB ext4 image under the relocation benchmark's root,
// loop-mounted in a mount namespace of this process's own and unlinked at once, so the
// mount and the image go with the process however it ends.

#include "RelocationTree.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace benchDisk {

// A mount namespace of this process's own, made once; true when this process has one. A
// process with threads should call it before it starts the first, so every thread shares it.
inline bool ownMounts() {
    static const bool made = ::getuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// As root with no disk named, the mount namespace is made now (see ownMounts).
inline void prepare() {
    if (std::getenv("TAVRIN_RELOCATION_BENCH_DISK") == nullptr && ::getuid() == 0) ownMounts();
}

// The disk's mount point; nothing, with `problem` set, when there is none.
inline std::optional<std::string> otherDisk(std::string& problem) {
    if (const char* named = std::getenv("TAVRIN_RELOCATION_BENCH_DISK")) return std::string(named);
    static std::string why;
    static const std::optional<std::string> mounted = []() -> std::optional<std::string> {
        if (::getuid() != 0) {
            why = "set TAVRIN_RELOCATION_BENCH_DISK or run as root";
            return std::nullopt;
        }
        if (!ownMounts()) {
            why = "no mount namespace";
            return std::nullopt;
        }
        const std::string image = relocationTree::benchRoot() + "/disk-" + std::to_string(::getpid()) + ".img";
        const std::string point = relocationTree::benchRoot() + "/disk";
        std::filesystem::create_directories(point);
        ::unlink(image.c_str());
        const std::string command = "truncate -s 32G '" + image +
                                    "' && mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 '" + image +
                                    "' && mount -o loop '" + image + "' '" + point + "'";
        const bool made = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
        ::unlink(image.c_str());  // the mount keeps it until the namespace goes
        if (!made) {
            why = "the disk image could not be made or mounted";
            return std::nullopt;
        }
        return point;
    }();
    if (!mounted) problem = why;
    return mounted;
}

}  // namespace benchDisk
