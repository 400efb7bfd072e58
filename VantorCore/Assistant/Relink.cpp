#include "VantorCore/Assistant/Integration.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Integration {

namespace {

// The install folder's name now and before the rename; the tool lies directly inside.
constexpr std::string_view productFolder = "Tavrin Kelvane";
constexpr std::string_view formerTool = "/Tavrin Vantor/tavvan";

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool relinkFromOldName(const std::string& bundlePath, const std::string& link, const std::vector<std::string>& roots) {
    const fs::path bundle(bundlePath);
    if (bundle.filename() != productFolder) return false;
    if (std::find(roots.begin(), roots.end(), bundle.parent_path().string()) == roots.end()) return false;
    std::error_code error;
    const fs::path destination = fs::read_symlink(link, error);
    if (error || !endsWith(destination.string(), formerTool)) return false;
    const std::string tool = bundlePath + "/tavvan";
    struct stat st {};
    if (::stat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(tool.c_str(), X_OK) != 0) return false;
    if (::unlink(link.c_str()) != 0) return false;
    fs::create_symlink(tool, link, error);
    return !error;
}

}  // namespace Integration
