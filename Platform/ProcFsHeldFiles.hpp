#pragma once
// The record files of a proc file system's processes (stat, status, io, and the task
// folder with its threads' stat files) held open from one pass over them to the next: a
// record is then read again where its file stands open, one call instead of opening,
// reading and closing it. The kernel makes
// such a file afresh whenever it is read from its start, so a held file always tells the
// figures of now.
//
// A held file stays with its process: once the process has ended it reads no more, and
// it is let go (a new process under the same pid gets files of its own).
//
// Holding many files costs descriptors and a page of kernel memory each, so a holder
// keeps a share of what this process may open and lets the files of processes that are
// gone go after each pass.

#include "Platform/BeneathFiles.hpp"
#include "Platform/ProcFs.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ProcFs {

// How many descriptors the held files of one holder may keep open together. The stat
// files come first, as every pass reads every one of them: the other files of a process
// are held only while room is left for the stat files of every process that has none
// held (`reserve`).
class DescriptorBudget {
public:
    explicit DescriptorBudget(std::size_t most) : most_(most) {}

    // One descriptor more, when the budget has room for it: for a stat file while fewer
    // than `most` are held, for another file while the reserve fits beside it as well.
    bool take(bool statFile);
    void giveBack() { used_.fetch_sub(1, std::memory_order_relaxed); }
    std::size_t used() const { return used_.load(std::memory_order_relaxed); }
    void reserve(std::size_t statFiles) { reserved_.store(statFiles, std::memory_order_relaxed); }

private:
    const std::size_t most_;
    std::atomic<std::size_t> used_{0};
    std::atomic<std::size_t> reserved_{0};
};

// One record file of one process, held open between reads. A read takes the descriptor
// out and puts it back after: a read that blocks in the kernel (the process is stuck
// there) holds no lock, and a read of the same file meanwhile opens one of its own.
class HeldFile {
public:
    HeldFile(std::shared_ptr<DescriptorBudget> budget, bool statFile)
        : budget_(std::move(budget)), statFile_(statFile) {}
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // The held descriptor, now the caller's; an empty one when none is held.
    BeneathFiles::Descriptor take();
    // Holds `file` when nothing is held and the budget has room; else closes it.
    void put(BeneathFiles::Descriptor file);
    bool holding() const { return fd_.load(std::memory_order_relaxed) >= 0; }

private:
    std::shared_ptr<DescriptorBudget> budget_;
    const bool statFile_;
    std::atomic<int> fd_{-1};
};

// The task folder of one process and the stat files of its threads, held open between
// counts of its running threads (ProcFs::runningThreads). One count uses them at a time
// (`inUse`, only ever tried): a count that finds them in use reads as if none were held.
struct HeldThreads {
    explicit HeldThreads(const std::shared_ptr<DescriptorBudget>& budget_) : budget(budget_), folder(budget_, false) {}
    // Gives back the budget of the thread files.
    ~HeldThreads();
    HeldThreads(const HeldThreads&) = delete;
    HeldThreads& operator=(const HeldThreads&) = delete;

    std::mutex inUse;
    std::shared_ptr<DescriptorBudget> budget;
    HeldFile folder;
    // The stat files of the threads last listed, by thread id, ascending; each one counts
    // in the budget.
    std::vector<std::pair<std::int32_t, BeneathFiles::Descriptor>> files;
};

// The held record files of one process. Shared by the holder and the detail reads of
// its process, so a read that outlives its pass keeps its files open until it returns.
struct ProcessFiles {
    explicit ProcessFiles(const std::shared_ptr<DescriptorBudget>& budget)
        : stat(budget, true), status(budget, false), io(budget, false), threads(budget) {}

    HeldFile stat, status, io;
    HeldThreads threads;
};

// The record files of the processes of one proc root. The holder itself is used by one
// thread at a time, on one root; the ProcessFiles it hands out may be read on others.
class HeldFiles {
public:
    // At most `most` descriptors are held; the records of any other process are read by
    // opening their files as usual.
    explicit HeldFiles(std::size_t most = shareOfDescriptors());

    // A quarter of the descriptors this process may open (its soft limit).
    static std::size_t shareOfDescriptors();
    // Grows this process's descriptor table at once to the size that a holder's share
    // and the process's other files come to (never past the soft limit). Called while
    // the process has a single thread: the kernel grows a table that threads share only
    // after waiting for every processor to pass through the scheduler, and a first pass
    // that opens a file of every process would otherwise wait so at each doubling of
    // the table (under load, tens of milliseconds each).
    static void reserveDescriptorTable();

    // The pids of a pass, ascending: the root's own list, or, while that list is less than
    // `relist` seconds old, the pids whose stat the last pass read together with the
    // processes that appeared since. No process can have appeared without a new pid (the
    // last pid of loadavg tells the latest), and the kernel hands pids out in turn: when
    // it has handed out none since the last pass, there are none to add; when it has
    // handed out a few, those that name a process now are added (asked of the kernel one
    // by one, on the proc file system itself); when many, or when the pids have wrapped
    // around, the root is listed again. A process that has ended since is found out when
    // its stat is read; a stat that failed to read for any other reason has the root
    // listed again. Only for the proc file system of this process's own pid namespace
    // (the one loadavg speaks of); `now` is monotonic seconds.
    std::vector<std::int32_t> pids(const fs::path& root, double now, double relist = 30);
    // The stat of `pid` (without its owner), from its held file when there is one, else
    // opened under `root` and held while there is room.
    std::optional<Stat> read(const OpenRoot& root, std::int32_t pid);
    // The files of `pid` as its latest stat read left them: null when its stat file is
    // not held (nor then are its other files).
    std::shared_ptr<ProcessFiles> filesOf(std::int32_t pid) const;
    // Starts a pass over `pids`: while it runs, the other files of a process are held only
    // while room is left for the stat files of those of them that have none held (the
    // detail reads of a pass run while its stat files are still being opened).
    void reserveForPass(const std::vector<std::int32_t>& pids);
    // Ends a pass: `read` (ascending) are the pids whose stat it read. The files of every
    // other pid are let go.
    void keepOnly(const std::vector<std::int32_t>& read);

    // Descriptors held now, of all processes.
    std::size_t held() const { return budget_->used(); }
    bool holds(std::int32_t pid) const { return files_.count(pid) > 0; }

private:
    // The processes among the pids from `first` to `last`, ascending; absent when the
    // kernel could not tell of one.
    static std::optional<std::vector<std::int32_t>> processesAmong(std::int32_t first, std::int32_t last);

    std::shared_ptr<DescriptorBudget> budget_;
    std::unordered_map<std::int32_t, std::shared_ptr<ProcessFiles>> files_;
    // The pids the last pass read, and what stood when the root was last listed.
    std::vector<std::int32_t> read_;
    std::optional<std::int32_t> lastPid_;
    double listedAt_ = 0;
    bool listAgain_ = false;
    std::optional<bool> ownNamespace_;
    bool liveRoot_ = false;
};

}  // namespace ProcFs
