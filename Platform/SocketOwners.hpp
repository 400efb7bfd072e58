#pragma once
// Which process holds a socket: the socket's inode is looked for among the "socket:[N]"
// links of the processes' fd folders under a proc root ("/proc" live, a fixture tree in
// tests). Only one user's processes are looked at (the owner of their stat file, which is
// root for a process that is not dumpable, so those are never read), youngest first, so
// that a socket shared by a parent and the child it started belongs to the child.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace SocketOwners {

struct Owner {
    std::int32_t pid = 0;
    // Field 22 of the holder's stat: with the pid, the process's identity.
    std::uint64_t startTicks = 0;
    std::string comm;
};

// The holders of those of `inodes` that `uid`'s processes hold. One pass over the
// processes, youngest (latest start) first, ending as soon as every inode is found; the
// first holder found wins. Processes that vanish or cannot be read are passed over.
std::unordered_map<std::uint64_t, Owner> find(const std::filesystem::path& procRoot, std::uint32_t uid,
                                              const std::unordered_set<std::uint64_t>& inodes);

}  // namespace SocketOwners
