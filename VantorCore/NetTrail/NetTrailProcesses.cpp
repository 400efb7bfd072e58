/*
 * Reads a process's command line and working folder from a proc tree and bundles them, with the
 * basic facts, into the readers the attribution calls. A process that has gone or may not be read
 * gives none.
 */
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"

#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace NetTrailProcesses {

namespace fs = std::filesystem;

std::optional<std::string> arguments(const fs::path& procRoot, std::int32_t pid) {
    fs::path file = procRoot / std::to_string(pid) / "cmdline";
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes(argumentsLimit, '\0');
    std::size_t filled = 0;
    bool ok = true;
    // Ends at end of file or a full buffer, so a command line over 65536 bytes is cut there
    // without an error.
    while (filled < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A read that fails midway discards what came before it.
    if (!ok) return std::nullopt;
    // The closing NULs go first, so they don't become blanks: "ls", NUL, "-l", NUL gives "ls -l".
    bytes.resize(filled);
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    for (char& c : bytes)
        if (c == '\0') c = ' ';
    return bytes;
}

std::optional<std::string> folder(const fs::path& procRoot, std::int32_t pid) {
    std::error_code ec;
    fs::path target = fs::read_symlink(procRoot / std::to_string(pid) / "cwd", ec);
    if (ec || target.empty()) return std::nullopt;
    return target.string();
}

NetTrailAttribution::Readers readers(const fs::path& procRoot) {
    const NetTrailBoundedReads& bounded = NetTrailBoundedReads::process();
    // The lambdas copy procRoot because they outlive this call.
    return {
        [procRoot](std::int32_t pid) { return ProcessTable::basic(pid, procRoot); },
        bounded.bound([procRoot](std::int32_t pid) { return arguments(procRoot, pid); }),
        bounded.bound([procRoot](std::int32_t pid) { return folder(procRoot, pid); }),
    };
}

}  // namespace NetTrailProcesses
