#include "VantorCore/Assistant/AssistantFiles.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

#include <cerrno>
#include <cstring>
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

fs::path backupOf(const fs::path& file) { return file.string() + ".bak-tavvan"; }

// The former bytes, kept once: an existing backup (or anything else at its name) is never
// replaced. A backup that could not be written whole is removed, so a later edit tries again.
void keepBackup(const fs::path& file, const std::string& bytes) {
    const fs::path backup = backupOf(file);
    int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool whole = ::fchmod(fd, 0600) == 0 && Files::writeAll(fd, bytes);
    whole = ::close(fd) == 0 && whole;
    if (!whole) ::unlink(backup.c_str());
}

// The file at `target` as an edit starts from: its object, or an empty one when there is
// no file; `problem` says why it must not be edited.
struct Loaded {
    nlohmann::json object = nlohmann::json::object();
    std::optional<std::string> bytes;
    std::optional<mode_t> mode;
    std::optional<std::string> problem;
};

std::string whyUnread(const fs::path& target, int error) {
    struct stat st {};
    if (error == EINVAL && ::stat(target.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a file";
        if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
        return "it is not a regular file";
    }
    if (error == EFBIG) return "it is larger than " + std::to_string(Files::largestRead >> 20) + " MiB";
    return std::strerror(error);
}

Loaded load(const fs::path& target) {
    Loaded loaded;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) loaded.problem = std::strerror(errno);
        return loaded;
    }
    loaded.bytes = Files::read(target);
    if (!loaded.bytes) {
        loaded.problem = whyUnread(target, errno);
        return loaded;
    }
    Json::Parsed parsed = Json::parseBounded(*loaded.bytes);
    if (!parsed.read()) {
        loaded.problem = "it is not valid JSON (" + parsed.reason + ")";
    } else if (!parsed.document.is_object()) {
        loaded.problem = "it holds no JSON object";
    } else {
        loaded.object = std::move(parsed.document);
        loaded.mode = st.st_mode & 07777;
    }
    return loaded;
}

}  // namespace

std::optional<std::string> uneditable(const fs::path& file) {
    const fs::path target = linkTarget(file);
    std::optional<std::string> problem = load(target).problem;
    if (problem && target != file) *problem = "a link to " + target.string() + ": " + *problem;
    return problem;
}

std::optional<std::string> unwritable(const fs::path& file) {
    const fs::path target = linkTarget(file);
    if (std::optional<std::string> refused = folderRefusal(target.parent_path())) return refused;
    struct stat st {};
    const bool backupDue = ::stat(target.c_str(), &st) == 0 && ::lstat(backupOf(file).c_str(), &st) != 0;
    if (backupDue && file.parent_path() != target.parent_path()) return folderRefusal(file.parent_path());
    return std::nullopt;
}

bool editJSON(const fs::path& file, const std::function<void(nlohmann::json&)>& change) {
    const fs::path target = linkTarget(file);
    Loaded loaded = load(target);
    if (loaded.problem) return false;
    if (loaded.bytes) keepBackup(file, *loaded.bytes);
    change(loaded.object);
    Files::createDirectories(target.parent_path());
    const std::optional<mode_t> mode = loaded.mode;
    if (!Files::writeAtomically(target, serialised(loaded.object), mode.value_or(newFileMode))) return false;
    // The new file was made with the mode less the umask: give it back the bits it lost.
    struct stat st {};
    if (mode && ::stat(target.c_str(), &st) == 0 && (st.st_mode & 07777) != *mode) ::chmod(target.c_str(), *mode);
    return true;
}

}  // namespace Integration
