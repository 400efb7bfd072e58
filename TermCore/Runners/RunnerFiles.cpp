#include "TermCore/Runners/RunnerFiles.hpp"

#include "Platform/Crypto.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace RunnerFiles {
namespace {

// The end of the refusal of a path where a folder stands: the one refusal that begins
// with its path without a ":" after it.
constexpr const char* folderHere = " is a folder on this Mac";

std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") out.push_back(std::move(piece));
        start = end + 1;
    }
    return out;
}

int openBeneath(int dirfd, const std::string& relative, std::uint64_t flags, std::uint64_t resolve) {
    open_how how{};
    how.flags = flags | O_CLOEXEC;
    how.resolve = resolve;
    long fd = -1;
    for (int tries = 0; tries < 64; ++tries) {
        fd = ::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    return static_cast<int>(fd);
}

constexpr std::uint64_t noLinks = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

BeneathFiles::Descriptor openRoot(const std::filesystem::path& root) {
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Refusal("no folder " + root.string());
    return BeneathFiles::Descriptor(fd);
}

}  // namespace

std::string lastPiece(const std::string& path) {
    std::vector<std::string> all = pieces(path);
    return all.empty() ? std::string() : all.back();
}

BeneathFiles::Descriptor folderFor(const std::string& path, const std::filesystem::path& root) {
    std::vector<std::string> all = pieces(path);
    if (!Snapshot::validRelativePath(path) || all.empty()) throw Refusal("bad path " + path);
    BeneathFiles::Descriptor folder = openRoot(root);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        const std::string& piece = all[i];
        if (::mkdirat(folder.get(), piece.c_str(), 0755) != 0 && errno != EEXIST)
            throw Refusal(path + ": cannot make its folder (" + TreeRemover::reason(errno) + ")");
        int next = openBeneath(folder.get(), piece, O_PATH | O_DIRECTORY | O_NOFOLLOW, noLinks);
        if (next < 0) {
            int code = errno;
            // A link opened without following is the link itself, which is no folder: it
            // is told apart from a plain file here.
            struct stat st {};
            bool link = ::fstatat(folder.get(), piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            if (code == ENOTDIR && !link) throw Refusal(path + ": " + piece + " is not a folder");
            throw Refusal(path + ": its folder leads out of the work folder");
        }
        folder = BeneathFiles::Descriptor(next);
    }
    return folder;
}

void checkNotFolder(const std::string& path, int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        throw Refusal(path + folderHere);
}

bool linkStaysInside(const std::string& path, const std::string& target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos) return false;
    std::vector<std::string> stack = pieces(path);
    if (!stack.empty()) stack.pop_back();
    for (const std::string& piece : pieces(target)) {
        if (piece == "..") {
            if (stack.empty()) return false;
            stack.pop_back();
        } else {
            stack.push_back(piece);
        }
    }
    return true;
}

std::string temporaryName() {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string random = Crypto::randomBytes(4);
    std::string name = ".qv-";
    for (unsigned char c : random) {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    return name + ".tmp";
}

namespace {

// Makes one link in place of whatever file or link stood there; a folder there refuses.
void placeOne(const Link& link, const std::filesystem::path& root) {
    const std::string& path = link.path;
    if (!linkStaysInside(path, link.target)) throw Refusal(path + ": the link leads out of the folder");
    BeneathFiles::Descriptor folder = folderFor(path, root);
    std::string name = lastPiece(path);
    checkNotFolder(path, folder.get(), name);
    std::string tmp = temporaryName();
    if (::symlinkat(link.target.c_str(), folder.get(), tmp.c_str()) != 0) throw Refusal(path + ": cannot make the link");
    if (::renameat(folder.get(), tmp.c_str(), folder.get(), name.c_str()) != 0) {
        ::unlinkat(folder.get(), tmp.c_str(), 0);
        throw Refusal(path + ": cannot put the link in place");
    }
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) out += (out.empty() ? "" : "/") + piece;
    return out;
}

enum class Piece { missing, present, link, unknown };

// What stands at `relative` beneath the folder, looked at without following any link.
Piece pieceAt(const BeneathFiles::Folder& folder, const std::string& relative) {
    try {
        return folder.linkTarget(relative) ? Piece::link : Piece::present;
    } catch (const BeneathFiles::BeneathError& e) {
        // A missing piece, or one below a plain file: nothing a link could pass through.
        if (e.code == ENOENT || e.code == ENOTDIR) return Piece::missing;
        return e.code == ELOOP ? Piece::link : Piece::unknown;
    }
}

// Why the link at `path` may not stay, read again from the folder as it stands; nothing
// when it may, and nothing when no link stands there any more. `judging`: every link
// judged with it, its path as joined pieces.
//
// Why no chain of kept links resolves outside the root: a kept link's own folders are
// real folders (placed beneath the root with no link on the way, and nothing here puts a
// link where a folder stands). Each piece of its target but the last is a real folder, a
// file or nothing, never a link, so the system reads those pieces exactly as the words do,
// and the words never climb above the root: the walk reaches, if anything, a folder inside
// the root. What its last piece names there is a file, a folder, nothing, or a link judged
// with this one: kept, that link is the same case one step on; refused, it is removed and
// the chain ends dangling inside. A cycle (x -> y, y -> x) ends in the system's refusal to
// follow so many links. Removing the refused links turns links into missing pieces, never
// the reverse, so no verdict read before the removals goes stale.
std::optional<std::string> judged(const BeneathFiles::Folder& folder, const std::string& path,
                                  const std::set<std::string>& judging) {
    std::optional<std::string> target;
    try {
        target = folder.linkTarget(path);
    } catch (const BeneathFiles::BeneathError& e) {
        if (e.code == ENOENT || e.code == ENOTDIR) return std::nullopt;
        return path + ": the link cannot be checked (" + TreeRemover::reason(e.code) + ")";
    }
    if (!target) return std::nullopt;
    if (!linkStaysInside(path, *target)) return path + ": the link leads out of the folder";
    std::vector<std::string> at = pieces(path);
    if (!at.empty()) at.pop_back();
    const std::vector<std::string> steps = pieces(*target);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == "..") {
            if (!at.empty()) at.pop_back();  // never empty here: the words stay inside
            continue;
        }
        at.push_back(steps[i]);
        const std::string reached = joined(at);
        switch (pieceAt(folder, reached)) {
        case Piece::missing:
        case Piece::present: break;
        case Piece::link:
            // The last piece is not passed through: it leads where that link leads, and
            // that link is judged here too. One not judged here is not known to stay
            // inside, and counts as passed through.
            if (i + 1 == steps.size() && judging.contains(reached)) break;
            return path + ": the link leads through another link";
        case Piece::unknown: return path + ": the link cannot be checked";
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<RefusedLink> placeLinks(const std::vector<Link>& links, const std::filesystem::path& root,
                                    const std::vector<std::string>& standing) {
    std::vector<RefusedLink> refusals;
    std::vector<std::string> placed;
    for (const Link& link : links) {
        try {
            placeOne(link, root);
            placed.push_back(link.path);
        } catch (const Refusal& refusal) {
            refusals.push_back({link.path, refusal});
        }
    }
    placed.insert(placed.end(), standing.begin(), standing.end());
    if (placed.empty()) return refusals;
    std::optional<BeneathFiles::Folder> folder;
    try {
        folder.emplace(root);
    } catch (const BeneathFiles::BeneathError&) {
        for (const std::string& path : placed) refusals.push_back({path, Refusal("no folder " + root.string())});
        return refusals;
    }
    // Every link is judged before any goes, so the verdicts all read the same folder: one
    // whose target has a link for a folder is refused whether or not that link stays.
    std::set<std::string> judging;
    for (const std::string& path : placed) judging.insert(joined(pieces(path)));
    std::vector<std::string> refused;
    for (const std::string& path : placed) {
        if (std::optional<std::string> why = judged(*folder, path, judging)) {
            refusals.push_back({path, Refusal(*why)});
            refused.push_back(path);
        }
    }
    for (const std::string& path : refused) {
        try {
            folder->remove(path);
        } catch (const BeneathFiles::BeneathError&) {
        }
    }
    return refusals;
}

void makeResultsFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw Refusal("no folder " + folder.string());
    ::chmod(folder.c_str(), 0700);
}

void removeResults(const std::filesystem::path& folder) {
    if (folder.empty() || !folder.has_parent_path()) return;
    TreeRemover::removeTree(folder.parent_path(), folder.filename().string());
}

}  // namespace RunnerFiles
