#include "VantorCore/Assistant/AssistantFiles.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Integration {

namespace {

namespace fs = std::filesystem;

constexpr mode_t newFileMode = 0600;
constexpr int mostLinks = 40;

// Where the bytes of `file` really are: its links followed to the end (the last one may
// lead nowhere yet).
fs::path linkTarget(const fs::path& file) {
    fs::path at = file;
    for (int hop = 0; hop < mostLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(at, error)) break;
        fs::path to = fs::read_symlink(at, error);
        if (error) break;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return at;
}

// The former bytes, kept once: an existing backup (or anything else at its name) is never
// replaced. A backup that could not be written whole is removed, so a later edit tries again.
void keepBackup(const fs::path& file, const std::string& bytes) {
    const fs::path backup = file.string() + ".bak-tavvan";
    int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool whole = ::fchmod(fd, 0600) == 0 && Files::writeAll(fd, bytes);
    whole = ::close(fd) == 0 && whole;
    if (!whole) ::unlink(backup.c_str());
}

}  // namespace

bool editJSON(const fs::path& file, const std::function<void(nlohmann::json&)>& change) {
    const fs::path target = linkTarget(file);
    nlohmann::json object = nlohmann::json::object();
    std::optional<mode_t> mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        std::optional<std::string> bytes = Files::read(target);
        if (!bytes) return false;
        object = Json::parsedOrDiscarded(*bytes);
        if (!object.is_object()) return false;
        mode = st.st_mode & 07777;
        keepBackup(file, *bytes);
    } else if (errno != ENOENT) {
        return false;
    }
    change(object);
    Files::createDirectories(target.parent_path());
    if (!Files::writeAtomically(target, serialised(object), mode.value_or(newFileMode))) return false;
    // The new file was made with the mode less the umask: give it back the bits it lost.
    if (mode && ::stat(target.c_str(), &st) == 0 && (st.st_mode & 07777) != *mode) ::chmod(target.c_str(), *mode);
    return true;
}

}  // namespace Integration
