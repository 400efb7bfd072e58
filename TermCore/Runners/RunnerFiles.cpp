#include "TermCore/Runners/RunnerFiles.hpp"

#include "Platform/Crypto.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace RunnerFiles {
namespace {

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
        throw Refusal(path + " is a folder on this Mac");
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

void placeLink(const std::string& path, const std::string& target, const std::filesystem::path& root) {
    if (!linkStaysInside(path, target)) throw Refusal(path + ": the link leads out of the folder");
    BeneathFiles::Descriptor folder = folderFor(path, root);
    std::string name = lastPiece(path);
    checkNotFolder(path, folder.get(), name);
    std::string tmp = temporaryName();
    if (::symlinkat(target.c_str(), folder.get(), tmp.c_str()) != 0) throw Refusal(path + ": cannot make the link");
    if (::renameat(folder.get(), tmp.c_str(), folder.get(), name.c_str()) != 0) {
        ::unlinkat(folder.get(), tmp.c_str(), 0);
        throw Refusal(path + ": cannot put the link in place");
    }
    // The words of the target may look harmless while earlier links make them climb out:
    // the kernel resolves the whole chain beneath the root and says where it leads.
    BeneathFiles::Descriptor top = openRoot(root);
    int probe = openBeneath(top.get(), path, O_PATH, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (probe >= 0) {
        ::close(probe);
    } else if (errno == EXDEV || errno == ELOOP) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        throw Refusal(path + ": the link leads out of the folder");
    }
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
