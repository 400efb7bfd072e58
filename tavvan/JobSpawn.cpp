#include "tavvan/JobSpawn.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QueueWaiter {

namespace {

constexpr std::string_view turnVariable = "TAVVAN_TURN=";

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environmentWithTurn(const std::string& turn) {
    std::vector<std::string> out;
    for (char** each = environ; each && *each; ++each) {
        if (std::strncmp(*each, turnVariable.data(), turnVariable.size()) != 0) out.emplace_back(*each);
    }
    out.push_back(std::string(turnVariable) + turn);
    return out;
}

// Blocks every signal for the life of the object, so nothing runs a handler of the
// tool's in a child that is not yet the job.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// In the new child: only async-signal-safe calls. Every signal goes back to its default
// action, the mask is emptied, and the program replaces the child. A failed exec sends
// its errno through `report` (close-on-exec, so a successful exec closes it unseen).
[[noreturn]] void becomeJob(char* const* argv, char* const* envp, int report) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp);
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

Spawned spawnJob(const std::vector<std::string>& arguments, const std::optional<std::string>& turn) {
    if (arguments.empty()) return {-1, EINVAL};
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (turn) {
        env = environmentWithTurn(*turn);
        envp = pointers(env);
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
    Spawned spawned;
    int forkError = 0;
    {
        SignalsHeld held;
        // Everything the tool opens is close-on-exec; descriptors the tool inherited from
        // its caller (a build tool's job-server pipe, say) pass on to the job as they
        // would from a shell.
        spawned.pid = ::fork();
        if (spawned.pid == 0) becomeJob(argv.data(), turn ? envp.data() : environ, report[1]);
        if (spawned.pid < 0) forkError = errno;
    }
    ::close(report[1]);
    if (spawned.pid < 0) {
        spawned.error = forkError;
        ::close(report[0]);
        return spawned;
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        // The program could not start: the child has ended, and is reaped here.
        while (::waitpid(spawned.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return {-1, error};
    }
    return spawned;
}

}  // namespace QueueWaiter
