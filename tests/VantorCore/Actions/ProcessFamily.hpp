#pragma once
// A small tree of real processes for tests that signal processes. Member 0 is the root;
// every other member names an earlier member as its parent. Each member renames itself
// (the kernel's command name and its command line), ignores SIGTERM when asked to, may
// switch to another user, starts its children, reports its pid and then waits, reaping its
// children.
// The test process becomes a child subreaper, so members whose parent ended come back
// to it; at the end every member that still runs is killed, deepest first, and reaped.

#include "Platform/ProcessSignals.hpp"
#include "ProcessName.hpp"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct FamilyMember {
    int parent;                // index of the parent member; -1 for the root
    const char* name;          // at most 15 bytes
    bool ignoresTerm = false;
    std::optional<uid_t> user; // switch to this user (needs root)

    FamilyMember(int parent_, const char* name_, bool ignoresTerm_ = false, std::optional<uid_t> user_ = std::nullopt)
        : parent(parent_), name(name_), ignoresTerm(ignoresTerm_), user(user_) {}
};

class ProcessFamily {
public:
    explicit ProcessFamily(std::vector<FamilyMember> members) : members_(std::move(members)), pids_(members_.size(), 0) {
        for (size_t i = 1; i < members_.size(); ++i) {
            if (members_[i].parent < 0 || static_cast<size_t>(members_[i].parent) >= i)
                throw std::logic_error("a member's parent must come before it");
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_t root = ::fork();
        if (root < 0) throw std::runtime_error("fork failed");
        if (root == 0) {
            ::close(ends[0]);
            ::setpgid(0, 0);
            live(0, ends[1]);
        }
        ::close(ends[1]);
        for (size_t got = 0; got < members_.size(); ++got) {
            pollfd ready{ends[0], POLLIN, 0};
            std::int32_t report[2];
            if (::poll(&ready, 1, 10'000) != 1 || ::read(ends[0], report, sizeof report) != sizeof report) {
                ::close(ends[0]);
                ::kill(-root, SIGKILL);
                ::waitpid(root, nullptr, 0);
                throw std::runtime_error("a family member did not report");
            }
            pids_.at(static_cast<size_t>(report[0])) = report[1];
        }
        ::close(ends[0]);
        for (pid_t pid : pids_) ticks_.push_back(ProcessSignals::startTicks(pid).value_or(0));
    }

    ~ProcessFamily() {
        for (size_t i = pids_.size(); i-- > 0;) {
            ProcessSignals::send(pids_[i], ticks_[i], SIGKILL);
            // The root and members whose parent has gone are this process's children;
            // the others are reaped by their parents, which still run.
            if (::waitpid(pids_[i], nullptr, 0) == pids_[i]) continue;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (alive(i) && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::waitpid(pids_[i], nullptr, WNOHANG);
        }
        // Orphans of later tests go to init again, not to this process as unreaped children.
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    ProcessFamily(const ProcessFamily&) = delete;
    ProcessFamily& operator=(const ProcessFamily&) = delete;

    std::int32_t pid(size_t index) const { return pids_.at(index); }
    bool alive(size_t index) const { return ProcessSignals::alive(pids_.at(index), ticks_.at(index)); }

private:
    // Runs in the forked member: only calls that are safe after fork in a process with
    // threads.
    [[noreturn]] void live(size_t index, int report) {
        const FamilyMember& me = members_[index];
        nameThisProcess(me.name);
        ::signal(SIGTERM, me.ignoresTerm ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (me.user && ::setuid(*me.user) != 0) ::_exit(1);
        for (size_t child = index + 1; child < members_.size(); ++child) {
            if (members_[child].parent != static_cast<int>(index)) continue;
            if (::fork() == 0) live(child, report);
        }
        std::int32_t line[2] = {static_cast<std::int32_t>(index), static_cast<std::int32_t>(::getpid())};
        if (::write(report, line, sizeof line) != sizeof line) ::_exit(1);
        ::close(report);
        while (true) {
            if (::wait(nullptr) < 0 && errno == ECHILD) ::pause();
        }
    }

    std::vector<FamilyMember> members_;
    std::vector<std::int32_t> pids_;
    std::vector<std::uint64_t> ticks_;
};
