#include "VantorCore/Assistant/ConnectChecks.hpp"

#include "VantorCore/Assistant/AssistantFiles.hpp"

#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace Integration {

namespace {

// Why the link cannot be put in place: what stands there must stay, or its folder takes
// no new file.
std::optional<std::string> linkRefusal(const std::string& linkPath, const std::string& executable) {
    if (linkedTo(linkPath, executable)) return std::nullopt;
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
        return linkPath + " is not a link or a file";
    if (std::optional<std::string> refused = folderRefusal(fs::path(linkPath).parent_path()))
        return "cannot make " + linkPath + ": " + *refused;
    return std::nullopt;
}

// Why `who`'s JSON file cannot be edited: it cannot be taken as it is, or not written back.
std::optional<std::string> fileRefusal(const std::string& who, const fs::path& file) {
    if (std::optional<std::string> problem = uneditable(file))
        return who + ": could not read " + file.string() + ": " + *problem;
    if (std::optional<std::string> problem = unwritable(file))
        return who + ": cannot change " + file.string() + ": " + *problem;
    return std::nullopt;
}

}  // namespace

bool linkedTo(const std::string& linkPath, const std::string& executable) {
    std::error_code error;
    const fs::path destination = fs::read_symlink(linkPath, error);
    return !error && destination == fs::path(executable);
}

std::vector<std::string> connectRefusals(const std::string& executable, const Places& places) {
    std::vector<std::string> lines;
    if (std::optional<std::string> link = linkRefusal(places.linkPath, executable))
        lines.push_back("CLI link failed: " + *link);
    if (std::optional<std::string> settings = fileRefusal("Claude Code", places.claudeSettings))
        lines.push_back(*settings);
    if (places.desktopInstalled()) {
        if (std::optional<std::string> config = fileRefusal("Claude Desktop", places.desktopConfig))
            lines.push_back(*config);
    }
    for (std::string& line : lines) line += "; nothing was changed";
    return lines;
}

}  // namespace Integration
