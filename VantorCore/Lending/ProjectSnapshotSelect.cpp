#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Lending/SecretPaths.hpp"
#include "VantorCore/Text/PathComponents.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace Snapshot {

namespace {

// Folder names never sent, at any depth; letter case counts.
constexpr std::array<std::string_view, 5> neverSent = {".git", ".build", "DerivedData", "node_modules", ".venv"};

bool inNeverSentFolder(const std::vector<std::string_view>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](std::string_view p) {
        return std::find(neverSent.begin(), neverSent.end(), p) != neverSent.end();
    });
}

// The path without its last component ("" for a path of one component).
std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Empty and "." pieces removed, each ".." taken back against the piece before it.
std::string collapsed(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> kept;
    for (std::string_view piece : Text::pathComponents(path, false)) {
        if (piece == ".") continue;
        if (piece == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;  // nothing lies above "/"
        }
        kept.push_back(piece);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    return out;
}

// `a` and `b` with one "/" between them; either alone when the other is empty.
std::string joinedPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "/" + b;
}

// Whether a standardised link destination lies in the standardised root. An empty root
// is the current folder: its inside is every relative destination that does not climb.
bool insideRoot(const std::string& destination, const std::string& root) {
    if (root.empty()) return destination.empty() || (destination.front() != '/' && destination != ".." && !destination.starts_with("../"));
    return destination == root || (destination.size() > root.size() && destination.starts_with(root) &&
                                   destination[root.size()] == '/');
}

}  // namespace

bool validRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    const std::vector<std::string_view> parts = Text::pathComponents(path, true);
    return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

std::string standardizedPath(const std::string& path, const std::string& home) {
    const bool tilde = !path.empty() && path.front() == '~' && (path.size() == 1 || path[1] == '/');
    return collapsed(tilde ? home + path.substr(1) : path);
}

Selection select(const std::string& root, const std::vector<std::string>& listed, const LinkTarget& symlinkTarget) {
    const std::string base = standardizedPath(root, Paths::home().string());
    Selection out;
    for (const std::string& path : listed) {
        bool keep = validRelativePath(path);
        if (keep) {
            const std::vector<std::string_view> parts = Text::pathComponents(path, false);
            keep = !inNeverSentFolder(parts) && !(!parts.empty() && parts.front() == "build") && !SecretPaths::isSecret(path);
        }
        if (keep) {
            if (std::optional<std::string> target = symlinkTarget(path)) {
                // The destination never starts with a tilde of its own: a relative target
                // is joined under the root, where a leading "~" is just a name.
                std::string destination =
                    target->starts_with('/') ? *target : joinedPath(joinedPath(base, folderPart(path)), *target);
                keep = insideRoot(collapsed(destination), base);
            }
        }
        (keep ? out.files : out.skipped).push_back(path);
    }
    return out;
}

}  // namespace Snapshot
