#pragma once
// Reads the per-process files of the proc file system. Every reader takes the root it
// reads from ("/proc" on a live system, a fixture tree in tests). Texts come back as
// the kernel wrote them: the caller makes them valid UTF-8.

#include "Platform/BeneathFiles.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProcFs {

namespace fs = std::filesystem;

class HeldFile;
struct HeldThreads;

inline const fs::path defaultRoot = "/proc";

// The process is a kernel thread (flags field of stat).
inline constexpr std::uint64_t kernelThreadFlag = 0x00200000;

// The fields of /proc/<pid>/stat that the readings use.
struct Stat {
    std::int32_t pid = 0;
    // The command name between the first '(' and the last ')'; may hold spaces and
    // parentheses of its own.
    std::string comm;
    // 'R' running, 'S' sleeping, 'D' waiting in the kernel, 'Z' zombie, ...
    char state = '?';
    std::int32_t ppid = 0;
    // The process's own process group (field 5).
    std::int32_t pgrp = 0;
    // The foreground process group of the process's terminal; -1 without one (field 8).
    std::int32_t tpgid = -1;
    std::uint64_t flags = 0;
    std::uint64_t utimeTicks = 0;
    std::uint64_t stimeTicks = 0;
    // User and system time of the children that ended and were waited for (16, 17).
    std::uint64_t cutimeTicks = 0;
    std::uint64_t cstimeTicks = 0;
    // Start of the process in clock ticks after boot.
    std::uint64_t startTicks = 0;
    // Number of threads (field 20).
    std::int64_t threads = 0;
    // The owner of the stat file. On the proc file system that is the process's
    // effective user, or root when the process is not dumpable.
    std::optional<std::uint32_t> fileOwner;

    bool kernelThread() const { return (flags & kernelThreadFlag) != 0 || pid == 2 || ppid == 2; }
};

// The fields of /proc/<pid>/status that the readings use; sizes in bytes.
struct Status {
    std::optional<std::uint32_t> realUid;
    std::optional<std::uint32_t> effectiveUid;
    std::optional<std::uint64_t> vmRss;
    std::optional<std::uint64_t> rssAnon;
    std::optional<std::uint64_t> rssShmem;
    std::optional<std::uint64_t> vmSwap;
    std::optional<std::int64_t> threads;
    // The pid namespaces the process has a pid in, from the root's own down ("NSpid:");
    // more than one for a process of a nested namespace (a sandbox's).
    std::optional<std::size_t> pidNamespaces;
};

struct Io {
    std::uint64_t readBytes = 0;
    std::uint64_t writeBytes = 0;
};

// The numeric entries of the root, above 0, in directory order.
std::vector<std::int32_t> pids(const fs::path& root);

// Parses the text of a stat file: the name runs to the LAST ')', the fields after it
// are counted from there. Absent when the text is cut short or a number does not read.
std::optional<Stat> parseStat(std::string_view text);
// The stat file of a process; its owner (fileOwner) only `withOwner`, which costs one
// call more.
std::optional<Stat> stat(const fs::path& root, std::int32_t pid, bool withOwner = true);

// A root held open for a pass over all its processes: their stat files are opened
// relative to it, which spares walking the root's own path for each. When the root
// cannot be opened, its path is used as usual.
class OpenRoot {
public:
    explicit OpenRoot(const fs::path& root);

    // The file `name` of process `pid`, opened read-only; an empty descriptor when it
    // cannot be opened.
    BeneathFiles::Descriptor open(std::int32_t pid, const char* name) const;

private:
    fs::path path_;
    BeneathFiles::Descriptor folder_;
};

std::optional<Stat> stat(const OpenRoot& root, std::int32_t pid, bool withOwner = true);
// The stat of a process from its stat file standing open, read from its start; without
// its owner.
std::optional<Stat> stat(const BeneathFiles::Descriptor& file);

// The last pid the kernel handed out in the reader's pid namespace (the fifth field of
// <root>/loadavg); absent when it cannot be read.
std::optional<std::int32_t> lastPid(const fs::path& root);

// True when `root` is a mounted proc file system (not a fixture tree), where the owner
// of a process's files tells its effective user.
bool isProcFileSystem(const fs::path& root);

// Whether pid 1 of the table at `root` is the machine's own init: the reader's pid
// namespace (<root>/self/ns/pid) is the first one, which the kernel makes at boot. In any
// other namespace (`unshare --pid`, a container) pid 1 is whatever program started it.
// True when the link cannot be read.
bool pidOneIsMachinesInit(const fs::path& root);

// The owner of the process's folder. On the proc file system that is the process's
// effective user even when the process is not dumpable (its files are then root's), and
// root for a kernel thread. Absent when the folder cannot be looked at.
std::optional<std::uint32_t> folderOwner(const fs::path& root, std::int32_t pid);

std::optional<Status> parseStatus(std::string_view text);
std::optional<Status> status(const fs::path& root, std::int32_t pid);
// The same, read where `held` holds the file open when it does; else the file is opened
// and offered to `held` after it has been read. A held file that reads no more (its
// process has ended) is let go and the file opened afresh. The same holds for io and
// privateBytes below.
std::optional<Status> status(const fs::path& root, std::int32_t pid, HeldFile* held);

// The target of the exe link with a trailing " (deleted)" removed; absent when the
// link cannot be read (another user's process, a kernel thread, a vanished process).
std::optional<std::string> executable(const fs::path& root, std::int32_t pid);

// The NUL-separated entries of cmdline; an empty list when the file is empty,
// absent when it cannot be read. A last entry without its NUL counts as well.
std::optional<std::vector<std::string>> commandLine(const fs::path& root, std::int32_t pid);
std::vector<std::string> splitCommandLine(std::string_view bytes);

// read_bytes and write_bytes of io; absent when unreadable (another user's process).
std::optional<Io> io(const fs::path& root, std::int32_t pid);
std::optional<Io> io(const fs::path& root, std::int32_t pid, HeldFile* held);

// The number of the process's threads that are running or ready to run (state 'R' in
// task/<tid>/stat). A process with one thread answers from its own stat state and the
// task folder is not listed. Absent when nothing can be read.
std::optional<int> runningThreads(const fs::path& root, std::int32_t pid, const Stat& own, std::optional<std::int64_t> threadCount);
// The same, with the task folder and the threads' stat files read where `held` holds them
// open, and held there after.
std::optional<int> runningThreads(const fs::path& root, std::int32_t pid, const Stat& own, std::optional<std::int64_t> threadCount,
                                  HeldThreads* held);

// The memory the process alone holds, in bytes: its anonymous resident pages and its
// pages in swap (RssAnon + VmSwap of status). The kernel keeps both as counters, so
// reading them costs the same for any size of process, where smaps_rollup walks every
// page table of the process. Anonymous pages that a forked child still shares with its
// parent count for both; file pages count for neither. Absent when status cannot be
// read or has no RssAnon (a kernel thread).
std::optional<std::uint64_t> privateBytes(const fs::path& root, std::int32_t pid);
std::optional<std::uint64_t> privateBytes(const fs::path& root, std::int32_t pid, HeldFile* held);
std::optional<std::uint64_t> privateBytes(const Status& status);

// Boot time in whole seconds since 1970 (btime of <root>/stat).
std::optional<std::uint64_t> bootTime(const fs::path& root);

// Clock ticks per second of the stat counters (sysconf(_SC_CLK_TCK), 100 when unknown).
std::uint64_t ticksPerSecond();

// Clock ticks of the stat counters in nanoseconds, without overflow for long-lived
// busy processes.
std::uint64_t nanosFromTicks(std::uint64_t ticks);

// Numbers of the "socket:[N]" links under fd/, in descriptor order; empty when the
// folder cannot be read.
std::vector<std::uint64_t> socketInodes(const fs::path& root, std::int32_t pid);

}  // namespace ProcFs
