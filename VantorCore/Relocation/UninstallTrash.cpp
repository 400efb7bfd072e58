// Removing an application or a leftover: to the freedesktop trash (never a copy), at
// once from there, or through `flatpak uninstall --user` for the user's Flatpaks. The
// system's applications are never removed with privileges: an item outside the home
// folder needs its parent's write access, and snaps and the system's Flatpaks are left
// to their own tools.

#include "Platform/Bounded.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/Trash.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"
#include "VantorCore/Relocation/UninstallRemoval.hpp"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace Uninstall {

namespace {

constexpr double flatpakUninstallTimeout = 600;

// The errno a trash refusal stands for, read back from its English text.
int codeOf(const std::string& reason) {
    if (reason == TreeRemover::reason(EACCES)) return EACCES;
    if (reason == TreeRemover::reason(EPERM)) return EPERM;
    return 0;
}

Error errorOf(const std::string& path, const Trash::TrashError& e) {
    std::string reason = e.what();
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    return Error(reason, codeOf(reason));
}

void uninstallFlatpak(const std::string& id) {
    const std::string program = ProgramPath::find("flatpak");
    if (program.empty()) throw Error("flatpak is not installed", 0);
    const Bounded::Result done =
        Bounded::run(program, {"uninstall", "--user", "--noninteractive", id}, flatpakUninstallTimeout);
    if (done.status == 0) return;
    std::size_t at = 0;
    while (at < done.errors.size()) {
        std::size_t end = done.errors.find('\n', at);
        if (end == std::string::npos) end = done.errors.size();
        std::string line = done.errors.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") != std::string::npos) throw Error(line, 0);
    }
    throw Error("flatpak " + std::to_string(done.status), 0);
}

// Moves the item to the trash; where it went.
std::string trash(const std::string& path) {
    if (isSystemManaged(path)) throw Error(TreeRemover::reason(EACCES), EACCES);
    const std::string home = Uninstall::home();
    try {
        if (isBelow(path, home)) {
            return Trash::moveToTrash(home, path.substr(home.size() + 1), Trash::Place::current(), std::time(nullptr))
                .string();
        }
        const std::string parent = path.substr(0, path.rfind('/'));
        if (::access(parent.empty() ? "/" : parent.c_str(), W_OK) != 0) {
            const int code = errno;
            throw Error(TreeRemover::reason(code), code);
        }
        return Trash::moveToTrash(path).string();
    } catch (const Trash::TrashError& e) {
        throw errorOf(path, e);
    }
}

}  // namespace

void moveToTrash(const std::string& path) {
    if (std::optional<std::string> id = userFlatpakId(path, home())) {
        uninstallFlatpak(*id);
        return;
    }
    trash(path);
}

bool deleteNow(const std::string& path, std::vector<std::string>* leftAlone) {
    if (std::optional<std::string> id = userFlatpakId(path, home())) {
        uninstallFlatpak(*id);
        return true;
    }
    const std::string went = trash(path);
    // The trash's files/NAME, with info/NAME.trashinfo beside it.
    const std::size_t slash = went.rfind('/');
    const std::string files = went.substr(0, slash);
    const std::string name = went.substr(slash + 1);
    const TreeRemover::Outcome left = TreeRemover::removeTree(files, name);
    if (leftAlone) leftAlone->insert(leftAlone->end(), left.mountPoints.begin(), left.mountPoints.end());
    if (!left.complete()) return false;
    const std::string trashFolder = files.substr(0, files.rfind('/'));
    ::unlink((trashFolder + "/info/" + name + ".trashinfo").c_str());
    return true;
}

Failure::Kind failureKind(const Error& error, const std::string& path) {
    if (error.code != EACCES && error.code != EPERM) return Failure::Kind::other;
    return path.find("/.var/app/") != std::string::npos ? Failure::Kind::protected_ : Failure::Kind::permission;
}

Removal defaultRemoval(bool permanently, std::vector<std::string>* leftAlone) {
    return [permanently, leftAlone](const std::string& path) {
        if (permanently) return deleteNow(path, leftAlone);
        if (userFlatpakId(path, home())) return deleteNow(path);
        moveToTrash(path);
        return false;
    };
}

}  // namespace Uninstall
