#pragma once
// Runs a piece of a test in a forked child that sits at a terminal of its own: a new
// session whose controlling terminal is a pseudo-terminal, with the child in its
// foreground group. Writing the interrupt key to the terminal's master side then makes
// the kernel send SIGINT to that group, as a person pressing Ctrl-C would.

#include "ChildProcess.hpp"

#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

struct TerminalChild {
    pid_t pid = -1;
    int master = -1;  // the terminal's other side; the test closes it

    // Presses Ctrl-C at the terminal.
    bool interrupt() const { return ::write(master, "\x03", 1) == 1; }
};

// Starts `body` at a fresh terminal; standard input, output and error are the terminal.
inline TerminalChild startOnTerminal(const std::function<int()>& body) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    pid_t pid = startChild([&] {
        ::close(master);
        if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) return 90;
        for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
        if (slave > 2) ::close(slave);
        return body();
    });
    ::close(slave);
    return {pid, master};
}
