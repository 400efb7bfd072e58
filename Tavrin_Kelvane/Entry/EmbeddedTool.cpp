#include "Tavrin_Kelvane/Entry/EmbeddedTool.hpp"

#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace EmbeddedTool {

namespace {

bool isExecutableFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find(const std::filesystem::path& programFolder) {
    for (const std::filesystem::path& candidate : {programFolder / "tavvan", programFolder / ".." / "tavvan" / "tavvan"}) {
        if (isExecutableFile(candidate)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ofThisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return find(self.parent_path());
}

}  // namespace EmbeddedTool
