#include "ChildProcess.hpp"
#include "Platform/ExitWatcher.hpp"
#include "Platform/ProcFs.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// The reports a watcher made, waited for from the test's thread.
class Reports {
public:
    ExitWatcher::OnExit callback() {
        return [this](std::int32_t pid, std::int64_t detail) {
            std::lock_guard lock(mutex_);
            seen_.emplace_back(pid, detail);
            changed_.notify_all();
        };
    }
    // Waits up to ten seconds for `count` reports; all reports so far.
    std::vector<std::pair<std::int32_t, std::int64_t>> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::int32_t, std::int64_t>> seen_;
};

// Fixture trees for the process's cgroup and that group's memory events; the pidfds
// are real.
class Trees {
public:
    ExitWatcher::Roots roots() const { return {folder_ / "proc", folder_ / "cgroup"}; }

    // Puts `pid` into group /jobs/<pid> whose memory events read oom and oom_kill.
    void place(pid_t pid, int oom, int oomKill) const {
        std::filesystem::create_directories(folder_ / "proc" / std::to_string(pid));
        std::ofstream(folder_ / "proc" / std::to_string(pid) / "cgroup") << "0::/jobs/" << pid << "\n";
        count(pid, oom, oomKill);
    }
    void count(pid_t pid, int oom, int oomKill) const {
        std::filesystem::path group = folder_ / "cgroup" / "jobs" / std::to_string(pid);
        std::filesystem::create_directories(group);
        std::ofstream(group / "memory.events") << "low 0\nhigh 0\nmax 3\noom " << oom << "\noom_kill " << oomKill
                                               << "\noom_group_kill 0\n";
    }

private:
    TestFolder folder_;
};

// A child that waits until it is killed.
pid_t sleeper() {
    return startChild([] {
        ::pause();
        return 0;
    });
}

// A watcher over fixture trees, reporting to a queue of its own.
struct Scene {
    Trees trees;
    Reports reports;
    SerialQueue queue;
    ExitWatcher watcher{queue.queue(), reports.callback(), trees.roots()};

    // Watches `pid` from the queue, as the owner does.
    bool watch(pid_t pid) {
        bool watched = false;
        queue.sync([&] { watched = watcher.watch(pid); });
        return watched;
    }
    // A sleeping child in a group whose events read the given counts, watched.
    pid_t watchedSleeper(int oom = 0, int oomKill = 0) {
        pid_t child = sleeper();
        trees.place(child, oom, oomKill);
        EXPECT_TRUE(watch(child));
        return child;
    }
};

TEST(ExitWatcher, WatchingTwiceReportsTheExitOnce) {
    Scene scene;
    pid_t child = scene.watchedSleeper();
    EXPECT_TRUE(scene.watch(child));

    ::kill(child, SIGTERM);
    auto seen = scene.reports.waitFor(1);
    waitChild(child);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<std::int32_t>(child), std::int64_t{0}));
    scene.queue.sync([] {});
    EXPECT_EQ(scene.reports.waitFor(1).size(), 1u);
}

TEST(ExitWatcher, GoneZombieAndNonPositivePidsAreNotWatched) {
    Scene scene;

    ChildGuard zombie = startChild([] { return 0; });
    scene.trees.place(zombie, 0, 0);
    for (int tries = 0; tries < 500; ++tries) {  // until it has exited, not yet reaped
        auto stat = ProcFs::stat(ProcFs::defaultRoot, zombie);
        if (stat && stat->state == 'Z') break;
        ::usleep(10'000);
    }
    pid_t reaped = reapedPid();

    for (pid_t pid : {zombie.pid(), reaped, 0, -1}) EXPECT_FALSE(scene.watch(pid)) << pid;
    waitChild(zombie);

    // A later exit is reported alone: nothing came for the pids refused above.
    pid_t child = scene.watchedSleeper();
    ::kill(child, SIGKILL);
    auto seen = scene.reports.waitFor(1);
    waitChild(child);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, child);
}

TEST(ExitWatcher, TwentyExitsAtOnceAreAllReported) {
    Scene scene;

    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<ChildGuard> children;
    for (int i = 0; i < 20; ++i) {
        children.push_back(startChild([&] {
            ::close(gate[1]);
            char byte;
            return ::read(gate[0], &byte, 1) == 0 ? 0 : 1;
        }));
        scene.trees.place(children.back(), 0, 0);
    }
    ::close(gate[0]);
    for (pid_t child : children) EXPECT_TRUE(scene.watch(child));

    ::close(gate[1]);  // every child reads the end of the pipe and exits
    auto seen = scene.reports.waitFor(children.size());
    for (pid_t child : children) EXPECT_EQ(waitChild(child), 0);

    std::map<std::int32_t, std::int64_t> byPid(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), children.size());
    for (pid_t child : children) {
        ASSERT_TRUE(byPid.contains(child)) << child;
        EXPECT_EQ(byPid[child], 0);
    }
}

TEST(ExitWatcher, TheDetailTellsAKillForTheGroupsLimitFromOtherExits) {
    struct Case {
        const char* what;
        int oom, oomKill;
        std::int64_t detail;
    };
    const Case cases[] = {
        {"killed for the group's own limit", 1, 1, ExitWatcher::memoryKill},
        {"killed for a shortage on the whole machine", 0, 1, ExitWatcher::memoryKill | ExitWatcher::memoryPageShortage},
        {"the group hit its limit but nothing was killed", 1, 0, 0},
        {"an ordinary exit", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        pid_t child = scene.watchedSleeper(4, 7);
        scene.trees.count(child, 4 + c.oom, 7 + c.oomKill);
        ::kill(child, SIGKILL);
        auto seen = scene.reports.waitFor(1);
        waitChild(child);
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0].second, c.detail) << c.what;
    }
}

TEST(ExitWatcher, AnExitWhoseCauseCannotBeKnownIsNotReported) {
    Scene scene;
    pid_t unknown = sleeper();  // no cgroup file for it
    EXPECT_TRUE(scene.watch(unknown));
    pid_t known = scene.watchedSleeper();
    ::kill(unknown, SIGKILL);
    waitChild(unknown);
    ::kill(known, SIGKILL);
    auto seen = scene.reports.waitFor(1);
    waitChild(known);
    scene.queue.sync([] {});
    seen = scene.reports.waitFor(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, known);
}

TEST(ExitWatcher, AReplacedCallbackGetsTheReportsAndADroppedWatcherReportsNothing) {
    Trees trees;
    Reports first, second;
    SerialQueue queue;
    pid_t child = sleeper();
    trees.place(child, 0, 0);
    {
        ExitWatcher watcher(queue.queue(), first.callback(), trees.roots());
        queue.sync([&] {
            watcher.setOnExit(second.callback());
            EXPECT_TRUE(watcher.watch(child));
        });
        ::kill(child, SIGKILL);
        EXPECT_EQ(second.waitFor(1).size(), 1u);
    }
    waitChild(child);
    EXPECT_TRUE(first.waitFor(0).empty());

    // An exit seen while the owner's queue is busy, with the watcher dropped before the
    // queue comes to it, is never reported.
    pid_t late = sleeper();
    trees.place(late, 0, 0);
    std::promise<void> release;
    {
        ExitWatcher watcher(queue.queue(), first.callback(), trees.roots());
        queue.sync([&] { EXPECT_TRUE(watcher.watch(late)); });
        queue.async([wait = release.get_future().share()] { wait.wait(); });
        ::kill(late, SIGKILL);
        waitChild(late);
        ::usleep(200'000);  // the watcher's thread hands the exit to the busy queue
    }
    release.set_value();
    queue.sync([] {});
    EXPECT_TRUE(first.waitFor(0).empty());
}

// A real kill for a group's memory limit, where this machine lets the test make a group
// of its own with a limit (cgroup v2 with the memory controller, writable).
TEST(ExitWatcher, ARealKillForTheGroupsLimitCarriesTheMemoryFlag) {
    namespace fs = std::filesystem;
    const fs::path root = MemoryEvents::defaultCgroupRoot;
    std::optional<std::string> own = MemoryEvents::groupOf("/proc", ::getpid());
    if (!own || !fs::exists(root / "cgroup.controllers")) GTEST_SKIP() << "no cgroup v2 here";
    const fs::path group = root / fs::path(*own).relative_path() / ("tavrin-exit-test-" + std::to_string(::getpid()));
    std::error_code error;
    if (!fs::create_directory(group, error) || !fs::exists(group / "memory.max")) {
        fs::remove(group, error);
        GTEST_SKIP() << "cannot make a cgroup with a memory limit here";
    }
    std::ofstream(group / "memory.max") << "33554432\n";
    if (fs::exists(group / "memory.swap.max")) std::ofstream(group / "memory.swap.max") << "0\n";

    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    ChildGuard child = startChild([&] {
        ::close(gate[1]);
        char byte;
        if (::read(gate[0], &byte, 1) != 1) return 1;
        std::vector<char> big(256u << 20);
        for (size_t i = 0; i < big.size(); i += 4096) big[i] = 1;
        return 0;
    });
    ::close(gate[0]);
    std::ofstream(group / "cgroup.procs") << child << "\n" << std::flush;
    const std::string moved = (*own == "/" ? "" : *own) + "/" + group.filename().string();
    if (MemoryEvents::groupOf("/proc", child) != moved) {
        ::kill(child, SIGKILL);
        waitChild(child);
        fs::remove(group, error);
        GTEST_SKIP() << "the child cannot be moved into the test's group";
    }

    Reports reports;
    SerialQueue queue;
    ExitWatcher watcher(queue.queue(), reports.callback());
    bool watched = false;
    queue.sync([&] { watched = watcher.watch(child); });
    (void)!::write(gate[1], "go", 1);
    ::close(gate[1]);
    auto seen = reports.waitFor(1);
    int status = waitChild(child);
    fs::remove(group, error);
    ASSERT_TRUE(watched);
    EXPECT_EQ(status, 128 + SIGKILL);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, ExitWatcher::memoryKill);
}

}  // namespace
