// The move preview of this machine: the owner's home, the records file, the catalogue's
// measured folders and the mounted external disks.

#include "VantorCore/Compact/CompactOwnerTools.hpp"

namespace Compact {

Table movePreview() {
    return movePreview(MoveSource{Relocation::home(), Relocation::recordsFile(), Relocation::candidates, Relocation::disks});
}

}  // namespace Compact
