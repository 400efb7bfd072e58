#pragma once
// The move window's demonstration: one external disk, four folders offered (two caches
// that build again, the AI models and the phone backups that cannot be read without more
// rights), one folder already moved, and the two largest folders with a size ticked.
// Records are dated `now`.

#include "Platform/Clock.hpp"
#include "VantorCore/Relocation/Relocation.hpp"

#include <set>
#include <string>
#include <vector>

namespace Render::MoveDemo {

Relocation::Disk disk();
std::vector<Relocation::Candidate> candidates();
std::set<std::string> selection();
// The folder the move window lists as moved.
Relocation::Record movedFolder(Date now);
// The folders whose disk is away, as the popover lists them: the second one builds again
// and has an empty stand-in.
std::vector<Relocation::Record> awayFolders(Date now);

}  // namespace Render::MoveDemo
