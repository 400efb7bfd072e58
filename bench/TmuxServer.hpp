#pragma once
// A tmux server on a socket of one benchmark's own, ended with `kill-server` when the
// object goes, so no way out of a benchmark (an error, an early return) leaves it running.
// Should this program be stopped by SIGINT, SIGTERM or SIGHUP while servers run, they are
// ended before it goes: a server outlives its clients, and this program's end would
// otherwise leave it behind.

#include "TermBenchCorpus.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace termbench {

namespace runningServers {

inline constexpr int capacity = 16;
enum Slot : int { vacant, claimed, live };
inline char names[capacity][128];
inline std::atomic<int> slots[capacity];

// Only what a signal handler may do: fork, exec and wait.
inline void endAll() {
    for (int i = 0; i < capacity; ++i) {
        if (slots[i].load(std::memory_order_acquire) != live) continue;
        static_assert(std::string_view(tmuxProgram) == "/usr/bin/tmux");
        char program[] = "/usr/bin/tmux";
        char socketFlag[] = "-L";
        char killServer[] = "kill-server";
        char* argv[] = {program, socketFlag, names[i], killServer, nullptr};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(program, argv, environ);
            ::_exit(127);
        }
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
}

inline void onStop(int signal) {
    endAll();
    ::raise(signal);  // the default action, once this handler returns
}

inline void endOnStop() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onStop;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    });
}

}  // namespace runningServers

class TmuxServer {
public:
    // The socket is named for `purpose`; no server need run yet.
    explicit TmuxServer(const std::string& purpose) : socket_(freshSocket(purpose)) {
        runningServers::endOnStop();
        if (socket_.size() >= sizeof runningServers::names[0]) return;
        for (int i = 0; i < runningServers::capacity && slot_ < 0; ++i) {
            int expected = runningServers::vacant;
            if (!runningServers::slots[i].compare_exchange_strong(expected, runningServers::claimed)) continue;
            std::memcpy(runningServers::names[i], socket_.c_str(), socket_.size() + 1);
            runningServers::slots[i].store(runningServers::live, std::memory_order_release);
            slot_ = i;
        }
    }
    ~TmuxServer() {
        tmux(socket_, {"kill-server"});
        if (slot_ >= 0) runningServers::slots[slot_].store(runningServers::vacant, std::memory_order_release);
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    const std::string& socket() const { return socket_; }

private:
    std::string socket_;
    int slot_ = -1;
};

}  // namespace termbench
