#pragma once
// Shell commands the AI assistant runs on this machine through the assistant connector, kept
// in memory by the process that serves the connector. A command runs as the owner in a login
// shell under the tool's `keep`, which leads a process group of its own; its standard output
// and error go to one pipe whose last 1,048,576 bytes are kept and read in pages by byte
// offset. Each job belongs to the grant (the connected assistant) that started it: only that
// grant finds it. At most 16 jobs of a grant run at once.
//
// The keeper is the reaper of every orphan of the command's processes: whatever the command
// starts stays below it, a daemon that left the tree and the group or cleared its environment
// included, and when the shell ends the keeper ends what is left (SIGTERM, SIGKILL 5 s later)
// before it exits with the shell's status. A job runs until its keeper has ended.
//
// Where the user's service manager delegates cgroups, each job also gets a cgroup leaf of its
// own (a transient scope). Stopping signals the processes below the keeper (its tree, its
// process group and its leaf, checked against their start times so that a reused pid is
// never signalled) and the keeper, which then ends what is still below it within the 5 s; a
// forced stop kills those processes at once, and the leaf through cgroup.kill. Input that the
// command does not take within 5 s fails. Ended jobs are forgotten an hour after their end.

#include "Platform/Cgroups.hpp"
#include "Platform/Clock.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Term {

class RemoteJobs {
public:
    // What the assistant is told when an operation fails.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    struct Snapshot {
        std::string id;
        bool running = false;
        std::optional<std::int32_t> exitCode;
        std::int64_t seconds = 0;
        std::string text;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t total = 0;
    };

    static constexpr std::size_t keptBytes = 1'048'576;
    static constexpr std::size_t pageBytes = 100'000;
    static constexpr std::size_t runningPerGrant = 16;
    static constexpr double inputSeconds = 5.0;
    static constexpr double forgetSeconds = 3600.0;
    // Seconds between the SIGTERM that ends a job and the SIGKILL to what ignores it.
    static constexpr double stopGrace = 5.0;

    // Puts the job's first process into a cgroup leaf of its own and answers the leaf's
    // cgroup path; nothing where that cannot be done.
    using Leaf = std::function<std::optional<std::string>(pid_t pid, const std::string& job)>;

    // `keeper`: the tool (its path) whose `keep` runs each job's shell. By default each job's
    // leaf is a transient scope of the user's service manager.
    explicit RemoteJobs(std::string keeper);
    RemoteJobs(std::string keeper, Leaf leaf, Cgroups::Roots roots);
    // Leaves running commands running; waits for the threads that follow them.
    ~RemoteJobs();
    RemoteJobs(const RemoteJobs&) = delete;
    RemoteJobs& operator=(const RemoteJobs&) = delete;

    // Starts `command` in `cwd` and answers output() of it after at most `wait` seconds.
    Snapshot start(const std::string& command, const std::string& cwd, const std::string& grant, double wait,
                   const std::map<std::string, std::string>& environment = {});
    Snapshot output(const std::string& id, const std::string& grant, std::optional<std::int64_t> from, double wait);
    void input(const std::string& id, const std::string& grant, const std::string& text, bool newline);
    std::string stop(const std::string& id, const std::string& grant, bool force);
    std::vector<std::string> list(const std::string& grant);

    // The shell jobs run in: /bin/zsh when present, else /bin/bash, else /bin/sh.
    static std::string shell();

    struct Job;
    // The lock and its condition, shared with the threads that follow each job, which may
    // outlive the registry.
    struct Sync {
        std::mutex mutex;
        std::condition_variable changed;
    };

private:
    void forgetOld();
    std::shared_ptr<Job> find(const std::string& id, const std::string& grant);

    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
    std::mutex& mutex_ = sync_->mutex;
    std::condition_variable& changed_ = sync_->changed;
    std::map<std::string, std::shared_ptr<Job>> jobs_;
    std::string keeper_;
    Leaf leaf_;
    Cgroups::Roots roots_;
    std::int64_t next_ = 1;
};

}  // namespace Term
