#pragma once
// A stand-in agent for tests: a child process named "claude" that starts one task and
// reaps it when it ends.

#include "ChildProcess.hpp"
#include "Platform/ProcessSignals.hpp"

#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavvantest {

class FakeAgent {
public:
    FakeAgent() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        agent_ = startChild([&] {
            ::prctl(PR_SET_NAME, "claude");
            char program[] = "/bin/sleep";
            char seconds[] = "120";
            char* argv[] = {program, seconds, nullptr};
            pid_t task = 0;
            if (::posix_spawn(&task, program, nullptr, nullptr, argv, environ) != 0) return 1;
            if (::write(pipeFds[1], &task, sizeof task) != sizeof task) return 1;
            ::waitpid(task, nullptr, 0);
            ::pause();
            return 0;
        });
        ::close(pipeFds[1]);
        if (::read(pipeFds[0], &task_, sizeof task_) != sizeof task_) task_ = 0;
        ::close(pipeFds[0]);
    }
    ~FakeAgent() {
        // The agent reaps its task only once it has ended, so the pid is still the task's.
        if (task_ > 0 && ProcessSignals::startTicks(task_)) ::kill(task_, SIGKILL);
        ::kill(agent_, SIGKILL);
        waitChild(agent_);
    }
    pid_t agent() const { return agent_; }
    pid_t task() const { return task_; }

private:
    pid_t agent_ = 0;
    pid_t task_ = 0;
};

inline bool taskEnds(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (!ProcessSignals::startTicks(pid)) return true;
        ::usleep(20 * 1000);
    }
    return false;
}

}  // namespace tavvantest
