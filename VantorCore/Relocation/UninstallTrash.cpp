// What the uninstaller offers its neighbours: the trash and the applications it leaves
// alone.

#include "Platform/Trash.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

namespace Uninstall {

void moveToTrash(const std::string& path) {
    try {
        Trash::moveToTrash(path);
    } catch (const Trash::TrashError& e) {
        throw Failure(e.what());
    }
}

}  // namespace Uninstall
