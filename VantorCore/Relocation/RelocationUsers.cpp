// Which of the user's processes use a folder: an open file, the working or root folder,
// the program or a mapped file inside it, read from /proc.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/ProcFs.hpp"
#include "Platform/TextFile.hpp"

#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

namespace Relocation {

namespace {

// The character after the prefix must be a slash, so "/d/Music2" is not inside "/d/Music". The
// folder must come without a trailing slash.
bool inside(std::string_view path, const std::string& folder) {
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::optional<std::string> linkAt(const fs::path& link) {
    char buffer[4096];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink adds no terminating zero and cuts long targets silently, so a result that fills the
    // buffer may be incomplete and is dropped.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
    std::string target(buffer, static_cast<std::size_t>(n));
    // Linux appends this 10-character mark when the file has been removed; without cutting it, a
    // removed working folder would not equal its own path.
    if (target.ends_with(" (deleted)")) target.resize(target.size() - 10);
    return target;
}

bool usesFolder(const fs::path& process, const std::string& folder) {
    for (const char* name : {"cwd", "root", "exe"}) {
        if (auto target = linkAt(process / name); target && inside(*target, folder)) return true;
    }
    // A process that has ended or does not allow the listing is not an error; the mapped files are
    // still tried.
    if (DIR* fds = ::opendir((process / "fd").c_str())) {
        bool found = false;
        while (dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] == '.') continue;
            if (auto target = linkAt(process / "fd" / entry->d_name); target && inside(*target, folder)) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
        if (found) return true;
    }
    std::ifstream maps(process / "maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The fields before the path in a maps line contain no slash, so the first one begins the
        // path. Anonymous mappings have none and are skipped.
        std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string_view path = std::string_view(line).substr(slash);
        if (path.ends_with(" (deleted)")) path.remove_suffix(10);
        if (inside(path, folder)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> users(const std::string& folder, const fs::path& proc) {
    const std::vector<std::int32_t> pids = ProcFs::pids(proc);
    // An empty list means the processes could not be seen, not that the folder is free, so a
    // placeholder name is reported.
    if (pids.empty()) return {"unknown"};
    // Names compared with "comm", which Linux cuts to 15 characters; a longer entry here would
    // never match.
    static const std::set<std::string, std::less<>> ours{"tavvan", "tavrin-kelvane", "Tavrin Kelvane", "Tavrin Vantor"};
    const std::uint32_t me = ::getuid();
    const std::int32_t self = ::getpid();
    std::set<std::string> names;
    for (std::int32_t pid : pids) {
        if (pid == self) continue;
        std::optional<std::uint32_t> owner = ProcFs::folderOwner(proc, pid);
        // Processes of other users, and those that ended after the listing, are passed over.
        if (!owner || *owner != me) continue;
        const fs::path process = proc / std::to_string(pid);
        if (!usesFolder(process, folder)) continue;
        std::string name(TextFile::readTrimmed(process / "comm").value_or("unknown"));
        // The set sorts the names and merges equal ones, so three processes called "editor" are
        // reported once.
        if (!ours.contains(name)) names.insert(name);
    }
    return {names.begin(), names.end()};
}

}  // namespace Relocation
