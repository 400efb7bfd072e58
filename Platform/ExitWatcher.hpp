#pragma once
// Tells its owner when a watched process exits, without polling and without being the
// process's parent. Each watched process is held by a pidfd; one thread waits on all of
// them and hands each exit to the owner's queue with an exit-detail word.
//
// The detail tells an exit forced by the process's own memory limit from any other
// exit: it is read from the memory events of the process's cgroup, taken when the
// watch begins and again at the exit. A kill for the group's limit gives
// `memoryKill`; a kill for a shortage of memory on the whole machine gives
// `memoryKill | memoryPageShortage`; any other exit gives 0. When the cause cannot be
// known (the group's events cannot be read) the exit is not reported at all: a
// report of 0 would claim the limit was not the cause.

#include "Platform/MemoryEvents.hpp"
#include "Platform/WorkQueue.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

struct ExitWatcherError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ExitWatcher {
public:
    using OnExit = std::function<void(std::int32_t pid, std::int64_t detail)>;

    // Exit-detail flags.
    static constexpr std::int64_t memoryKill = 0x20000;
    static constexpr std::int64_t memoryPageShortage = 0x80000000LL;

    // Where the process and cgroup files are read; tests give fixture trees.
    struct Roots {
        std::filesystem::path proc = "/proc";
        std::filesystem::path cgroup = MemoryEvents::defaultCgroupRoot;
    };

    // Starts the waiting thread. `onExit` runs on `queue`, once per reported exit.
    // Throws ExitWatcherError when the thread or its wake-up descriptor cannot be made.
    ExitWatcher(WorkQueue queue, OnExit onExit);
    ExitWatcher(WorkQueue queue, OnExit onExit, Roots roots);
    // Ends the thread and closes every descriptor; exits not yet reported never are.
    ~ExitWatcher();
    ExitWatcher(const ExitWatcher&) = delete;
    ExitWatcher& operator=(const ExitWatcher&) = delete;

    // True when `pid` is now watched or already was; false for 0 and negative pids and
    // when the process cannot be watched (it is gone, or has already exited). Call it
    // on the owner's queue.
    bool watch(std::int32_t pid);

    // Replaces the callback; call it on the owner's queue.
    void setOnExit(OnExit onExit);

private:
    struct State;
    std::shared_ptr<State> state_;
};
