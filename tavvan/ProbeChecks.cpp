#include "tavvan/ProbeChecks.hpp"

#include "Platform/Files.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavvan::probe {

namespace {

// A settings file is small; the limit only keeps a huge file from being loaded whole.
constexpr std::uint64_t settingsLimit = 64ULL << 20;

}  // namespace

bool readsClaudeSettings(const fs::path& home) {
    // Read only as a regular file: opening never blocks on a pipe put in its place.
    return Files::readRegular(home / ".claude/settings.json", settingsLimit).has_value();
}

bool writesLocalBin(const fs::path& home) {
    const fs::path folder = home / ".local/bin";
    const fs::path probeFile = folder / ".tavvan-probe";
    std::error_code error;
    const bool writable = fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
    const bool written = writable && Files::writeAtomically(probeFile, "x");
    // Removed in every case; a failure to remove changes nothing in the finding.
    Files::remove(probeFile);
    return written;
}

std::string signalText(pid_t pid, bool withText) {
    if (::kill(pid, 0) == 0) return "allowed";
    const int error = errno;
    std::string text = "errno " + std::to_string(error);
    if (withText) text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

std::string volumeText(const std::string& name, std::int64_t freeBytes) {
    return name + ": " + std::to_string(freeBytes / 1073741824) + " GB free";
}

ChildOutcome signalOwnChild(const char* program) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return {};
    // The child reads nothing and inherits no descriptor beyond the standard three.
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>("5"), nullptr};
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return {};

    // The child is ours and not yet reaped, so its pid cannot name another process.
    ChildOutcome outcome{true, signalText(child, false)};
    ::kill(child, SIGTERM);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

}  // namespace tavvan::probe
