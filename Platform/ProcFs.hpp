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
#include <unordered_map>
#include <vector>

namespace ProcFs {

namespace fs = std::filesystem;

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

// The stat files of a proc file system's processes held open from one pass over them to
// the next: a process's stat is then read again where its file stands open, one call
// instead of opening, reading and closing it. A held file stays with its process: once
// the process has ended it reads no more, and the file is let go (a new process under the
// same pid gets a file of its own). At most `most` files are held; the stat of any other
// process is read by opening its file as usual. Holding many files costs descriptors and
// a page of kernel memory each, so the holder keeps a share of what it may open and lets
// the files of processes that are gone go after each pass. Used by one thread at a time,
// on one root.
class StatFiles {
public:
    explicit StatFiles(std::size_t most = shareOfDescriptors());

    // A quarter of the descriptors this process may open (its soft limit).
    static std::size_t shareOfDescriptors();

    // The pids of a pass, ascending: the root's own list, or, while the kernel has handed
    // out no pid since that list was made (the last pid of loadavg is the same) and it is
    // less than `relist` seconds old, the pids whose stat the last pass read. No process
    // can have appeared without a new pid, and one that has ended since is found out when
    // its stat is read; a stat that failed to read for any other reason has the root
    // listed again. Only for the proc file system of this process's own pid namespace
    // (the one loadavg speaks of); `now` is monotonic seconds.
    std::vector<std::int32_t> pids(const fs::path& root, double now, double relist = 30);
    // The stat of `pid` (without its owner), from its held file when there is one, else
    // opened under `root` and held while there is room.
    std::optional<Stat> read(const OpenRoot& root, std::int32_t pid);
    // Ends a pass: `read` (ascending) are the pids whose stat it read. The files of every
    // other pid are let go.
    void keepOnly(const std::vector<std::int32_t>& read);

    std::size_t held() const { return files_.size(); }
    bool holds(std::int32_t pid) const { return files_.count(pid) > 0; }

private:
    std::size_t most_;
    std::unordered_map<std::int32_t, BeneathFiles::Descriptor> files_;
    // The pids the last pass read, and what stood when the root was last listed.
    std::vector<std::int32_t> read_;
    std::optional<std::int32_t> lastPid_;
    double listedAt_ = 0;
    bool listAgain_ = false;
    std::optional<bool> ownNamespace_;
};

// The last pid the kernel handed out in the reader's pid namespace (the fifth field of
// <root>/loadavg); absent when it cannot be read.
std::optional<std::int32_t> lastPid(const fs::path& root);

// True when `root` is a mounted proc file system (not a fixture tree), where the owner
// of a process's files tells its effective user.
bool isProcFileSystem(const fs::path& root);

// The owner of the process's folder. On the proc file system that is the process's
// effective user even when the process is not dumpable (its files are then root's), and
// root for a kernel thread. Absent when the folder cannot be looked at.
std::optional<std::uint32_t> folderOwner(const fs::path& root, std::int32_t pid);

std::optional<Status> parseStatus(std::string_view text);
std::optional<Status> status(const fs::path& root, std::int32_t pid);

// The target of the exe link with a trailing " (deleted)" removed; absent when the
// link cannot be read (another user's process, a kernel thread, a vanished process).
std::optional<std::string> executable(const fs::path& root, std::int32_t pid);

// The NUL-separated entries of cmdline; an empty list when the file is empty,
// absent when it cannot be read. A last entry without its NUL counts as well.
std::optional<std::vector<std::string>> commandLine(const fs::path& root, std::int32_t pid);
std::vector<std::string> splitCommandLine(std::string_view bytes);

// read_bytes and write_bytes of io; absent when unreadable (another user's process).
std::optional<Io> io(const fs::path& root, std::int32_t pid);

// The number of the process's threads that are running or ready to run (state 'R' in
// task/<tid>/stat). A process with one thread answers from its own stat state and the
// task folder is not listed. Absent when nothing can be read.
std::optional<int> runningThreads(const fs::path& root, std::int32_t pid, const Stat& own, std::optional<std::int64_t> threadCount);

// Private_Clean + Private_Dirty + Private_Hugetlb of smaps_rollup, in bytes; absent
// when the file cannot be read or holds none of them.
std::optional<std::uint64_t> privateBytes(const fs::path& root, std::int32_t pid);
std::optional<std::uint64_t> parsePrivateBytes(std::string_view smapsRollup);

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
