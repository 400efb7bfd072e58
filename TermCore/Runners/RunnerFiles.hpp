#pragma once
// Placing a received file or link beneath a root folder: every step goes through the
// root's descriptor without following any symbolic link on the way (openat2 beneath, no
// links), so neither ".." nor a link, however chained, reaches outside the root. The links
// of a set come last, after every regular file of it, and are judged against the folder
// as it then stands.

#include "Platform/BeneathFiles.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace RunnerFiles {

// Why a file was not placed; its text begins with the path handed in.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder the path's last piece goes in, opened beneath `root` (O_PATH), with missing
// folders made (0755). Throws Refusal.
BeneathFiles::Descriptor folderFor(const std::string& path, const std::filesystem::path& root);

// The last piece of a valid path.
std::string lastPiece(const std::string& path);

// Throws Refusal when a folder stands at `name` in `folder`.
void checkNotFolder(const std::string& path, int folder, const std::string& name);

// False for a target that is empty, absolute, holds NUL or climbs above the root when read
// from the link's folder, piece by piece.
bool linkStaysInside(const std::string& path, const std::string& target);

// One symbolic link of a set: its relative path and its target text.
struct Link {
    std::string path;
    std::string target;
};

// A link of a set that did not stay, and why.
struct RefusedLink {
    std::string path;
    Refusal refusal;
};

// Places the links of a set once every regular file of it is in place, each with its
// target exactly as given. Then, with all of them standing, each is judged by its target
// walked piece by piece from the link's folder: it stays when the walk never climbs above
// the root and no folder piece of it (every piece but the last; a piece followed by ".."
// is a folder piece) is itself a link. A piece that does not exist is passed over, so a
// dangling target that stays inside by its words is kept. The last piece may be a link
// judged with it (a library chain lib.so -> lib.so.1 -> lib.so.1.2 stays whole): following
// it lands where that link leads, and that link is kept or removed by the same rule. A
// link that fails is removed again. `standing`: paths of links already in the folder,
// judged the same way and removed when they fail; one that is no longer a link is passed
// over. Gives the links that did not stay, those of `links` first, in order.
std::vector<RefusedLink> placeLinks(const std::vector<Link>& links, const std::filesystem::path& root,
                                const std::vector<std::string>& standing = {});

// The results folder of a job (0700, with the folders above it).
void makeResultsFolder(const std::filesystem::path& folder);
// Removes the results folder with all it holds, following no link; failures are ignored.
void removeResults(const std::filesystem::path& folder);

// ".qv-" + 8 random upper-case hexadecimal digits + ".tmp".
std::string temporaryName();

}  // namespace RunnerFiles
