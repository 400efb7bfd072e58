/*
 * Reads a process's identity and owner from its stat entry under the default proc root, and
 * delivers signals through a pidfd. Sending opens the descriptor first, then compares the start
 * ticks, then signals through that same descriptor. That order must stay, or the ticks could be
 * checked for one process and the signal reach another.
 */
#include "Platform/ProcessSignals.hpp"

#include "Platform/ProcFs.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessSignals {

namespace {

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::uint64_t> startTicks(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<ProcFs::Stat> stat = ProcFs::stat(ProcFs::defaultRoot, pid);
    // A zombie (Z) or dead (X) process still has a stat entry but runs no more, so it counts as
    // absent.
    if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
    return stat->startTicks;
}

// An absent value never equals a number, so a process that is gone compares false here without a
// separate test.
bool alive(pid_t pid, std::uint64_t ticks) { return startTicks(pid) == ticks; }

std::optional<std::uint32_t> owner(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<ProcFs::Stat> stat = ProcFs::stat(ProcFs::defaultRoot, pid);
    if (!stat) return std::nullopt;
    return stat->fileOwner;
}

Outcome send(pid_t pid, std::uint64_t ticks, int signal) {
    if (pid <= 1) return Outcome::failed;
    Descriptor pidfd{openPidfd(pid)};
    if (pidfd.fd < 0) return errno == ESRCH ? Outcome::gone : Outcome::failed;
    // The descriptor now names one process for good; check it is still the one meant.
    if (!alive(pid, ticks)) return Outcome::gone;
    if (::syscall(SYS_pidfd_send_signal, pidfd.fd, signal, nullptr, 0) == 0) return Outcome::sent;
    switch (errno) {
    case ESRCH: return Outcome::gone;
    case EPERM: return Outcome::notPermitted;
    default: return Outcome::failed;
    }
}

}  // namespace ProcessSignals
