#pragma once
// A mount namespace of a test's own, for checks of what happens at mount points. It is
// made in a forked child (a namespace can only be entered by a process of one thread),
// with every mount made private, so what the child mounts is seen by it alone and goes
// when it ends. Root needs only the mount namespace; any other user first makes a user
// namespace in which it is root, where the system allows one (UserNamespace.hpp does
// the same for a program run through `unshare`).

#include "ChildProcess.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace ownMountNamespace {

// Writes `text` to a file of /proc/self; false when it cannot.
inline bool writeProc(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Puts the calling process in a mount namespace of its own; empty when it is there,
// else why it could not.
inline std::string enter() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("cannot make a mount namespace here: ") + std::strerror(errno);
    if (uid != 0 && (!writeProc("/proc/self/setgroups", "deny") ||
                     !writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                     !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return std::string("cannot become root in a user namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return {};
}

}  // namespace ownMountNamespace

// The exit status `runInOwnMountNamespace` gives when no namespace could be made.
inline constexpr int noMountNamespace = 77;

// Runs `body` in a forked child inside a mount namespace of its own and waits for it;
// its exit status as runInChild gives it. When no namespace can be made the status is
// `noMountNamespace` and `refusal` says why, for the skip message.
inline int runInOwnMountNamespace(const std::function<int()>& body, std::string& refusal) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        refusal = std::string("no pipe: ") + std::strerror(errno);
        return noMountNamespace;
    }
    const pid_t child = startChild([&] {
        ::close(pipe[0]);
        const std::string why = ownMountNamespace::enter();
        if (!why.empty()) {
            [[maybe_unused]] const ssize_t told = ::write(pipe[1], why.data(), why.size());
            return noMountNamespace;
        }
        ::close(pipe[1]);
        return body();
    });
    ::close(pipe[1]);
    refusal.clear();
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) refusal.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    const int status = waitChild(child);
    if (status != noMountNamespace) refusal.clear();
    return status;
}
