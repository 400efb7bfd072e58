/*
 * Tests for a host by connecting to its socket and, when that fails, spawns one and repeats the
 * same connection test until it succeeds or the time is up.
 */
#include "TermCore/Host/TermHostLauncher.hpp"

#include "Platform/ProcessSpawn.hpp"
#include "Platform/UnixSocket.hpp"

#include <cerrno>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Term::TermHostLauncher {

namespace {

// Reaps the host when it ends, on a thread of its own that nobody waits for.
void reapLater(pid_t pid) {
    std::thread([pid] {
        // A signal can interrupt the wait with EINTR before the host has ended, so only then is it
        // repeated.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

bool answers(const std::string& socket) {
    try {
        ::close(UnixSocket::connectTo(socket));
        return true;
    } catch (const UnixSocket::SocketError&) {
        return false;
    }
}

bool ensureRunning(const std::string& cli, const std::string& socket, double timeout) {
    if (answers(socket)) return true;
    ProcessSpawn::Request request;
    request.executable = cli;
    request.arguments = {"term-host"};
    request.detach = ProcessSpawn::Detach::session;
    pid_t pid = ProcessSpawn::start(request);
    if (pid <= 0) return false;
    reapLater(pid);
    // The steady clock keeps the limit independent of changes to the system time. With a timeout
    // of 0 the host is started but not polled, and the result is false.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (std::chrono::steady_clock::now() < deadline) {
        if (answers(socket)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace Term::TermHostLauncher
