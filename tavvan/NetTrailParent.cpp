/*
 * Answers whether a process runs a permitted program under this user's id, by comparing the link
 * in its process folder with two paths built from this tool's own; a process that has gone or
 * cannot be read counts as no.
 */
#include "tavvan/NetTrailParent.hpp"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavvan {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view deletedMark = " (deleted)";
constexpr const char* applicationName = "tavrin-kelvane";

}  // namespace

bool parentIsApplication(const fs::path& procRoot, std::int32_t pid, const fs::path& tool) {
    if (pid < 2) return false;
    const fs::path process = procRoot / std::to_string(pid);
    struct stat st {};
    if (::stat(process.c_str(), &st) != 0 || st.st_uid != ::getuid()) return false;
    std::error_code error;
    std::string program = fs::read_symlink(process / "exe", error).string();
    if (error || program.empty()) return false;
    if (program.ends_with(deletedMark)) program.resize(program.size() - deletedMark.size());
    const fs::path folder = tool.parent_path();
    for (const fs::path& allowed : {folder / applicationName, folder / ".." / "Tavrin_Kelvane" / applicationName}) {
        // Both sides are folded as text, so ".." goes without a disk lookup:
        // "/b/tools/../Tavrin_Kelvane/x" becomes "/b/Tavrin_Kelvane/x".
        if (fs::path(program).lexically_normal() == allowed.lexically_normal()) return true;
    }
    return false;
}

}  // namespace tavvan
