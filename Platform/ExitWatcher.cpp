/*
 * One background thread sleeps in poll on a wake-up eventfd and the pidfds of the processes being
 * waited for. watch() adds an entry under the mutex and writes to the eventfd, so the thread
 * rebuilds its list. When a pidfd turns readable, the thread compares the group's memory counters
 * with those taken at the start, drops the entry and posts the result to the queue, where report()
 * runs the callback. A pid therefore leaves `waiting` when its exit is seen, but leaves `watched`
 * only when the report runs.
 */
#include "Platform/ExitWatcher.hpp"

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One watched process: its pidfd and the memory events of its group at the start.
struct Watch {
    int pidfd = -1;
    int events = -1;
    std::optional<MemoryEvents::Counts> before;
};

void closeWatch(const Watch& watch) {
    if (watch.pidfd >= 0) ::close(watch.pidfd);
    if (watch.events >= 0) ::close(watch.events);
}

// The detail word of an exit, or nothing when its cause cannot be known.
std::optional<std::int64_t> detailOf(const Watch& watch) {
    // Only growth since the watch began counts. If oomKill goes from 2 to 3 while oom goes from 1
    // to 2, the group hit its own limit and the result is memoryKill; if oom stays at 1, both
    // flags are set, 0x80020000.
    std::optional<MemoryEvents::Counts> after = MemoryEvents::read(watch.events);
    if (!watch.before || !after) return std::nullopt;
    if (after->oomKill <= watch.before->oomKill) return 0;
    if (after->oom > watch.before->oom) return ExitWatcher::memoryKill;
    return ExitWatcher::memoryKill | ExitWatcher::memoryPageShortage;
}

// A pidfd becomes readable when its process ends, and the zero time-out makes this a check that
// never waits.
bool hasExited(int pidfd) {
    pollfd one{pidfd, POLLIN, 0};
    return ::poll(&one, 1, 0) > 0;
}

}  // namespace

struct ExitWatcher::State {
    WorkQueue queue;
    Roots roots;
    int wake = -1;

    std::mutex mutex;
    OnExit onExit;
    std::set<std::int32_t> watched;  // registered and not yet reported
    std::map<std::int32_t, Watch> waiting;  // registered and not yet seen to exit
    bool ending = false;

    std::thread thread;

    void run(const std::weak_ptr<State>& self);
    void report(const std::vector<std::pair<std::int32_t, std::optional<std::int64_t>>>& exits);
};

void ExitWatcher::State::run(const std::weak_ptr<State>& self) {
    std::vector<pollfd> fds;
    std::vector<std::int32_t> pids;
    for (;;) {
        // Slot 0 is the eventfd, with a dummy pid of 0 beside it, so that fds[i] and pids[i]
        // describe the same process from index 1 on.
        fds.assign(1, pollfd{wake, POLLIN, 0});
        pids.assign(1, 0);
        {
            std::lock_guard lock(mutex);
            if (ending) return;
            for (const auto& [pid, watch] : waiting) {
                fds.push_back(pollfd{watch.pidfd, POLLIN, 0});
                pids.push_back(pid);
            }
        }
        // The mutex is not held here, so watch() can add entries while the thread sleeps.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) {
            // Reading sets the eventfd's counter back to zero; otherwise the next poll would
            // return at once, again and again.
            std::uint64_t count = 0;
            (void)!::read(wake, &count, sizeof count);
        }
        std::vector<std::pair<std::int32_t, std::optional<std::int64_t>>> exits;
        {
            std::lock_guard lock(mutex);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                auto found = waiting.find(pids[i]);
                if (found == waiting.end()) continue;
                // The counters are read through the watch's own descriptor, so this must come
                // before closeWatch.
                exits.emplace_back(pids[i], detailOf(found->second));
                closeWatch(found->second);
                waiting.erase(found);
            }
        }
        if (exits.empty()) continue;
        // The report holds the state only weakly: a watcher dropped before the queue
        // runs it reports nothing.
        queue([self, exits = std::move(exits)] {
            if (std::shared_ptr<State> state = self.lock()) state->report(exits);
        });
    }
}

void ExitWatcher::State::report(const std::vector<std::pair<std::int32_t, std::optional<std::int64_t>>>& exits) {
    for (const auto& [pid, detail] : exits) {
        OnExit call;
        {
            std::lock_guard lock(mutex);
            if (ending) return;
            watched.erase(pid);
            // An unknown cause leaves `call` empty, yet the pid is already free to be watched
            // again. The callback is copied and then run outside the lock, because it may call
            // watch() or setOnExit(), which take the same mutex.
            if (detail) call = onExit;
        }
        if (call) call(pid, *detail);
    }
}

ExitWatcher::ExitWatcher(WorkQueue queue, OnExit onExit) : ExitWatcher(std::move(queue), std::move(onExit), Roots()) {}

ExitWatcher::ExitWatcher(WorkQueue queue, OnExit onExit, Roots roots) : state_(std::make_shared<State>()) {
    state_->queue = std::move(queue);
    state_->onExit = std::move(onExit);
    state_->roots = std::move(roots);
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->wake < 0) throw ExitWatcherError("cannot make the exit watcher's wake-up descriptor");
    try {
        // The thread may use a raw pointer because the destructor joins it before letting go of
        // the state. Queued reports can outlive the watcher, so they get the weak pointer.
        state_->thread = std::thread([state = state_.get(), self = std::weak_ptr<State>(state_)] { state->run(self); });
    } catch (const std::system_error&) {
        ::close(state_->wake);
        throw ExitWatcherError("cannot start the exit watcher's thread");
    }
}

ExitWatcher::~ExitWatcher() {
    {
        std::lock_guard lock(state_->mutex);
        // Set before the wake-up write, so the woken thread finds it when it next takes the mutex.
        state_->ending = true;
    }
    std::uint64_t one = 1;
    (void)!::write(state_->wake, &one, sizeof one);
    // The descriptors are closed only after the join, since the thread may still be polling them.
    state_->thread.join();
    for (const auto& [pid, watch] : state_->waiting) closeWatch(watch);
    state_->waiting.clear();
    ::close(state_->wake);
}

bool ExitWatcher::watch(std::int32_t pid) {
    if (pid <= 0) return false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->watched.contains(pid)) return true;
    }
    Watch watch;
    watch.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch.pidfd < 0) return false;
    // A process that has ended but has not been reaped still yields a pidfd, so opening one does
    // not prove that it runs.
    if (hasExited(watch.pidfd)) {
        closeWatch(watch);
        return false;
    }
    // Without a group, `before` stays empty and detailOf later gives nothing.
    if (std::optional<std::string> group = MemoryEvents::groupOf(state_->roots.proc, pid)) {
        watch.events = MemoryEvents::open(state_->roots.cgroup, *group);
        watch.before = MemoryEvents::read(watch.events);
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->watched.insert(pid);
        state_->waiting.emplace(pid, watch);
    }
    // The poll in progress does not include the new pidfd; this makes the thread start a new round
    // with it.
    std::uint64_t one = 1;
    (void)!::write(state_->wake, &one, sizeof one);
    return true;
}

// Exits already queued but not yet reported go to the new callback, because report() reads it when
// it runs.
void ExitWatcher::setOnExit(OnExit onExit) {
    std::lock_guard lock(state_->mutex);
    state_->onExit = std::move(onExit);
}
