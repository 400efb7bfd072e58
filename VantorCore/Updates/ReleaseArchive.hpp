#pragma once
// Release archives (gzip tar) of the self-update: every entry is checked before anything
// is written, then the archive is extracted into an empty folder without owners.

#include <string>

namespace SelfUpdate {

// Checks every header of the archive at `archive`: one top folder `top` must be there,
// and no entry may have an absolute name, a ".." component, a link (symbolic or hard)
// that leaves `top` or a path through a symbolic link, be a device, FIFO or socket, or
// carry setuid or setgid. Throws Failure ("the archive did not open", "unsafe entry in
// the archive: PATH", "no TOP/ in the archive").
void checkArchive(const std::string& archive, const std::string& top);

// Extracts the checked archive into the empty folder `into` (permissions and times
// kept, owners not). Throws Failure.
void extractArchive(const std::string& archive, const std::string& into);

}  // namespace SelfUpdate
