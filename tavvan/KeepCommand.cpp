// `keep` (not listed): runs a program as the keeper of every process it starts. The
// assistant connector's commands run under it. As the reaper of its descendants' orphans it
// keeps below it whatever the program starts, a daemon that left the tree and the group or
// cleared its environment included, so a stop of its tree reaches them all. When the program
// ends, or when the keeper is asked to stop (SIGTERM, SIGINT or SIGHUP), it ends everything
// still below it (SIGTERM, then SIGKILL after the grace) and exits with the program's status
// (128 + N after signal N).

#include "VantorCore/Queue/Subreaper.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/JobSpawn.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavvan {

namespace {

const char* const keepUsage = "Usage: tavvan keep [--grace SECONDS] -- PROGRAM [ARGUMENT]...";

int statusOf(int raw) { return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw); }

}  // namespace

int keepCommand(const CommandLine& line) {
    const std::vector<std::string>& arguments = line.arguments();
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    const std::vector<std::string> options(arguments.begin() + std::min<std::ptrdiff_t>(2, std::ssize(arguments)),
                                           dashes);
    const std::vector<std::string> program(dashes == arguments.end() ? dashes : dashes + 1, arguments.end());
    const std::optional<double> grace = optionValue("--grace", options) ? parseSeconds(*optionValue("--grace", options))
                                                                        : std::optional<double>(5.0);
    if (program.empty() || !program.front().starts_with("/") || !grace || *grace < 0) {
        printError(keepUsage);
        return 2;
    }

    // The signals that ask for a stop, and the ends of children, are taken here in turn.
    sigset_t waited;
    sigemptyset(&waited);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&waited, signal);
    ::sigprocmask(SIG_BLOCK, &waited, nullptr);
    Subreaper::become();

    const QueueWaiter::Spawned spawned = QueueWaiter::spawnJob(program, std::nullopt);
    if (spawned.pid < 0) {
        printError("tavvan: cannot start " + program.front() + ": " + std::strerror(spawned.error));
        return 127;
    }
    // The program holds the streams now: they end when it and what it started let them go.
    if (int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC); devNull >= 0) {
        for (int stream = 0; stream < 3; ++stream) ::dup2(devNull, stream);
        ::close(devNull);
    }

    std::optional<int> status;
    bool stopping = false;
    while (!status && !stopping) {
        timespec step{0, 200'000'000};
        siginfo_t info{};
        const int signal = ::sigtimedwait(&waited, &info, &step);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) stopping = true;
        int raw = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(-1, &raw, WNOHANG)) > 0)
            if (ended == spawned.pid) status = statusOf(raw);
    }
    Subreaper::endBelow(*grace, status ? 0 : spawned.pid);
    if (!status) {
        int raw = 0;
        while (::waitpid(spawned.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        status = statusOf(raw);
    }
    return *status;
}

}  // namespace tavvan
