// The move preview of this machine: the owner's home, the records file, the catalogue's
// measured folders and the mounted external disks.

#include "VantorCore/Compact/CompactOwnerTools.hpp"

namespace Compact {

MoveFacts moveFacts() {
    return moveFacts(MoveSource{Relocation::home(), Relocation::recordsFile(), Relocation::candidates, Relocation::disks});
}

Table movePreview() { return movePreview(moveFacts()); }

}  // namespace Compact
