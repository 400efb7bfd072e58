#pragma once
// Background priority for the overload guard, made reversible without privilege: a
// demoted process is moved into a leaf cgroup of its own with the lowest CPU and disk
// weights, under one parent scope the user's service manager made for the user, and
// moved back to where it came from when it is restored. Where each process came from
// is written to cgroup-origins.json in the data directory before it is moved, so an
// undo after a crash can still take it back. Where no such cgroup can be had (cgroup
// v1, a container, no user service manager), demoting is refused.

#include "Platform/Cgroups.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/types.h>

// A demotion or restore that could not be done; the text says why.
struct PriorityError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BackgroundPriority {
public:
    // Where each moved process came from.
    struct Origins {
        struct Entry {
            std::string origin;             // the cgroup it was in
            std::uint64_t startTicks = 0;   // the process it was (stat field 22)
            std::optional<std::string> leaf;  // its own cgroup once it was moved there
            // False while it is in its leaf for a memory ceiling only; absent (older
            // records) means demoted.
            std::optional<bool> demoted;

            bool operator==(const Entry&) const = default;
            template <class Io, class Self> static void fields(Io& io, Self& self) {
                io("origin", self.origin)("startTicks", self.startTicks)("leaf", self.leaf)("demoted", self.demoted);
            }
        };
        std::optional<std::string> parent;      // the scope the leaves are made in
        std::map<std::string, Entry> processes;  // pid as text

        bool operator==(const Origins&) const = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("parent", self.parent)("processes", self.processes);
        }
    };

    // Makes the parent scope with its first process in it; answers the scope's cgroup.
    using ScopeStarter = std::function<std::string(pid_t firstProcess)>;

    struct Setup {
        Cgroups::Roots roots;
        std::filesystem::path dataDirectory;
        ScopeStarter startScope;
    };

    explicit BackgroundPriority(Setup setup);

    // On this machine: /sys/fs/cgroup, /proc, the data directory, and the user's service
    // manager reached with busctl from PATH.
    static BackgroundPriority system();

    // Moves the process that started at `startTicks` to background priority. Throws
    // PriorityError when it is refused: pid 1 and below, the caller, another user's
    // process, a process that is gone or is another by now, no cgroup v2 to write.
    // A process that is demoted already stays as it is.
    void demote(pid_t pid, std::uint64_t startTicks);

    // Moves the process into a leaf cgroup of its own at its normal priority, where the
    // privileged helper can give it a memory ceiling; one already in its leaf stays.
    // Refused as `demote` is. `restore` takes it back once no setting remains.
    void placeInLeaf(pid_t pid, std::uint64_t startTicks);

    // Gives the process its normal priority back: the settings of its leaf are reset
    // and, when no other setting (a memory ceiling) remains on it, it and whatever it
    // started meanwhile go back to the recorded cgroup. False when nothing is recorded
    // for the pid; a process that ended or is another by now is only forgotten. Throws
    // PriorityError when it cannot be moved back; the record is then kept for a retry.
    bool restore(pid_t pid);

    // Restores every recorded process (the undo after a crash); answers the pids whose
    // restore failed.
    std::set<pid_t> restoreAll();

    // The pids recorded as moved.
    std::set<pid_t> recorded() const;

    std::filesystem::path recordFile() const;

private:
    Origins load() const;
    void save(const Origins& origins) const;
    std::string parentFor(Origins& origins, pid_t firstProcess);
    void intoLeaf(pid_t pid, std::uint64_t startTicks, bool demoting);

    Setup setup_;
};
