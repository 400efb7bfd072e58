#include "tavvan/JobLaunch.hpp"

#include <algorithm>

#include "Platform/CaughtSignal.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/Subreaper.hpp"
#include "tavvan/JobSpawn.hpp"
#include "tavvan/PrintLine.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QueueWaiter {

namespace {

// The child while it may be signalled. Forwarding holds the lock while it signals, and
// the launch clears the slot under the same lock before it reaps the child, so a pid
// given back to the system is never signalled from here.
class ChildSlot {
public:
    void set(const Child& child) {
        std::lock_guard lock(mutex_);
        child_ = child;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        child_.reset();
    }
    void forward(int signal) {
        std::lock_guard lock(mutex_);
        if (child_) QueueWaiter::forward(signal, *child_);
    }

private:
    std::mutex mutex_;
    std::optional<Child> child_;
};

// Passes SIGINT, SIGTERM and SIGHUP on to the child for as long as it lives.
class Forwarding {
public:
    explicit Forwarding(std::shared_ptr<ChildSlot> child) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sources_.push_back(CaughtSignal::watchSenders(
                signal, queue_.queue(), [child, signal](CaughtSignal::Sender sender) {
                    // The terminal's interrupt key already reached the whole foreground
                    // group, the job included; a second one makes many tools abort
                    // without cleaning up.
                    if (signal == SIGINT && sender == CaughtSignal::Sender::kernel) return;
                    child->forward(signal);
                }));
        }
    }

private:
    SerialQueue queue_;
    std::vector<std::unique_ptr<CaughtSignal::Source>> sources_;  // ended before the queue
};

// A tool started with SIGCHLD ignored would have its children reaped by the kernel and
// could never learn the job's status.
void keepChildrenWaitable() {
    struct sigaction now {};
    if (::sigaction(SIGCHLD, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) ::signal(SIGCHLD, SIG_DFL);
}

void cannotStart(const std::vector<std::string>& command, int error) {
    tavvan::printError("tavvan: cannot start " + (command.empty() ? std::string() : command.front()) + ": " +
                       std::strerror(error));
}

// True once the child has ended; it is left unreaped, so its pid stays taken.
bool ended(pid_t pid) {
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
        if (errno != EINTR) return true;  // not our child any more: nothing to wait for
    }
}

std::int32_t reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 137;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Waits until the child ends, or until more than `stopWait` seconds passed since a stop
// was decided. True when the child ended. A reaper (`keeping`) reaps on the way what it was
// handed and saw end.
bool waitForChild(pid_t pid, const Stop& stop, const LaunchSetup& setup, bool keeping) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool done = false;
    for (;;) {
        if (keeping) Subreaper::reapHandedOver(pid);
        if (ended(pid)) {
            done = true;
            break;
        }
        if (std::optional<double> at = stop.at(); at && setup.uptime() - *at > stopWait) break;
        // The pidfd wakes the wait as soon as the child ends.
        if (pidfd >= 0) {
            pollfd one{pidfd, POLLIN, 0};
            ::poll(&one, 1, static_cast<int>(childPoll * 1000));
        } else {
            ::usleep(static_cast<useconds_t>(childPoll * 1e6));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return done;
}

}  // namespace

std::vector<std::string> invocation(const std::vector<std::string>& command, const LaunchSetup& setup) {
    if (command.size() == 1) {
        auto shell = std::find_if(setup.shells.begin(), setup.shells.end(),
                                  [](const std::string& path) { return ::access(path.c_str(), X_OK) == 0; });
        // With none of them the start fails as a missing shell does.
        return {shell != setup.shells.end() ? *shell : setup.shells.back(), "-c", command.front()};
    }
    if (command.empty()) return {};
    std::vector<std::string> out{setup.env};
    out.insert(out.end(), command.begin(), command.end());
    return out;
}

Launched run(const std::vector<std::string>& command, const std::optional<std::string>& ticket,
             const Supervision& supervision, const LaunchSetup& setup) {
    keepChildrenWaitable();
    // A guest's processes stay below the tool whatever they do, so the lending host's stop
    // finds them in its tree and none outlives the job.
    const bool keeping = supervision.guest && Subreaper::become();
    auto child = std::make_shared<ChildSlot>();
    Forwarding forwarding(child);

    Spawned spawned = spawnJob(invocation(command, setup), ticket);
    if (spawned.pid < 0) {
        cannotStart(command, spawned.error);
        return {127, std::make_shared<Stop>()};
    }
    const pid_t pid = spawned.pid;
    child->set({pid, ProcessSignals::startTicks(pid).value_or(0)});

    auto stop = std::make_shared<Stop>();
    auto endedFlag = std::make_shared<Flag>();
    SerialQueue limitQueue;
    std::unique_ptr<Watcher> watcher;
    if (supervision.ticket && setup.watch) {
        try {
            watcher = setup.watch(pid, supervision, stop, endedFlag, limitQueue);
        } catch (const std::exception& error) {
            // The job has started: it runs to its end unwatched rather than being abandoned.
            tavvan::printError(std::string("tavvan: job watcher: ") + error.what());
        }
    }

    bool done = waitForChild(pid, *stop, setup, keeping);

    endedFlag->set(true);
    watcher.reset();  // no pass runs after this
    limitQueue.sync([] {});  // a stop decision in progress is complete before the box is read
    child->clear();
    if (keeping) Subreaper::endBelow(guestGrace, pid);
    return {done ? reap(pid) : 137, stop};
}

std::vector<std::int32_t> forwardOrder(int signal, std::int32_t child, const std::map<std::int32_t, std::int32_t>& parents) {
    if (signal == SIGINT) return {child};
    std::vector<std::int32_t> tree = JobQueue::processTree(child, parents);
    return {tree.rbegin(), tree.rend()};
}

void forward(int signal, const Child& child) {
    if (!ProcessSignals::alive(child.pid, child.startTicks)) return;
    JobQueue::ParentTable parents;
    if (signal != SIGINT) parents = JobQueue::parentTable();
    for (std::int32_t pid : forwardOrder(signal, child.pid, parents)) {
        std::optional<std::uint64_t> ticks = pid == child.pid ? child.startTicks : ProcessSignals::startTicks(pid);
        if (ticks) ProcessSignals::send(pid, *ticks, signal);
    }
}

}  // namespace QueueWaiter
