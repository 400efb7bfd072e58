#pragma once
// The process table: every process of the machine in one pass, keyed by pid.
//
// Two layers: the cheap facts (name, parent, user, start) are read for all processes on
// the caller's thread; the details that can block when a process is stuck in the kernel
// (executable, arguments, CPU time, memory and disk counters, running threads) are read
// on the details queue under a deadline. A process whose detail read does not come back
// is marked hung in `hung-v2.json` in the data directory and skipped by later reads. A
// process that has not run since its details were read, and runs the same program, is
// answered from what was read then (its user included) on the caller's thread, since
// that reads no file besides its stat.

#include "Platform/Clock.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcFsHeldFiles.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"
#include "VantorCore/Store/HungMark.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ProcessTable {

namespace fs = std::filesystem;

// The result of one detail read.
struct Details {
    std::string path;
    std::string arguments;
    std::string argumentZero;
    std::optional<std::uint64_t> cpuNanos;
    std::optional<std::uint64_t> footprint;
    std::optional<std::uint64_t> resident;
    std::optional<std::uint64_t> diskRead;
    std::optional<std::uint64_t> diskWrite;
    // Absent when the system names no responsible process (always, on Linux).
    std::optional<std::int32_t> responsiblePid;
    std::optional<int> readyThreads;
    // ProcFs::privateBytes of the status read here; absent when none was read.
    std::optional<std::uint64_t> privateBytes;
    // The process's user, when the request asked the read to tell it and it could.
    std::optional<std::uint32_t> uid;
    // Whether the process runs in a pid namespace nested in the root's; absent when the
    // status read here did not tell.
    std::optional<bool> nestedPidNamespace;
};

// Executable path and arguments of one process, made valid UTF-8; empty texts when they
// cannot be read.
struct ArgumentArea {
    std::string path;
    std::string arguments;  // joined and cut as joinArguments does
    std::string argumentZero;
};

ArgumentArea readArgumentArea(const fs::path& procRoot, std::int32_t pid);

// What one detail read is asked for.
struct DetailRequest {
    std::int32_t pid = 0;
    std::uint32_t uid = 0;
    // False when path and arguments come from the argument cache: then only the
    // counters are read and the path fields of the answer are ignored.
    bool wantArguments = true;
    // False when the process used no CPU since its counters were read a short while ago:
    // then memory, disk and thread counters are not read again (the answer's are ignored).
    bool readCounters = true;
    // stat and status as the full read found them moments before; the counters are
    // taken from them instead of reading both files a second time.
    std::optional<ProcFs::Stat> stat;
    std::optional<ProcFs::Status> status;
    // The process's files held open by the full read's holder, when it holds them: its
    // status, io and threads are read there.
    std::shared_ptr<ProcFs::ProcessFiles> files;
    // True when `uid` is not known yet: the read tells it (Details::uid) from the status
    // it reads anyway, else from the owner of the process's folder, and decides by that
    // whether to read path and arguments.
    bool tellUser = false;
};

// Reads the details of one process; may block for as long as the kernel holds it.
using DetailReader = std::function<Details(const DetailRequest&)>;

// The detail read of the platform layer for processes under `procRoot`. Path and
// arguments are read only for processes of `ownUid`.
Details readDetails(const fs::path& procRoot, const DetailRequest& request, std::uint32_t ownUid);

// The process-wide tables of the table reads: the details queue, the in-flight table,
// the published hung marks, the argument cache and the time of the last hung save.
// The process keeps one (shared()); tests make their own.
class State {
public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    static State& shared();

    // Process key to name of the processes marked hung by the latest full read.
    std::map<std::string, std::string> hung() const;
    // Detail reads that are running now.
    std::size_t inFlightCount() const;
    // Entries of the argument cache.
    std::size_t cachedArguments() const;

    struct Impl;
    std::shared_ptr<Impl> impl;
};

// Where a full read gets its facts. The defaults read this machine.
struct Source {
    fs::path procRoot = "/proc";
    // The marks document; empty means `hung-v2.json` in the data directory.
    fs::path hungFile;
    // Empty means readDetails under procRoot.
    DetailReader detailReader;
    // The wall clock of marks and in-flight reads; empty means Clock::now.
    std::function<Date()> clock;
    // The user whose processes show path and arguments; absent means getuid().
    std::optional<std::uint32_t> ownUid;
    // Null means State::shared().
    State* state = nullptr;
    // With retryHung on, marks of 120 seconds or more are read again; absent means the
    // process-wide retryHung().
    std::optional<bool> retryHung;
    // When set, the record files of the processes stay open there from one read to the
    // next (on a proc file system; a fixture tree is always read afresh). For a caller
    // that reads every few seconds. Not owned.
    ProcFs::HeldFiles* heldFiles = nullptr;
    // The root's boot time when the caller has just read it; absent means reading it
    // from the root's stat.
    std::optional<std::uint64_t> bootTime;
};

// The full read. Waits at most `deadline` seconds for the details; processes whose
// details did not arrive keep their basic facts. Never fails.
ProcessMap read(double deadline);
ProcessMap read(double deadline, const Source& source);

// One process with its details, read on the caller's thread without deadline, cache or
// hung marks; absent when the process cannot be read. Path and arguments are read for
// processes of `ownUid` only (absent: getuid()).
std::optional<ProcessReading> read(std::int32_t pid);
std::optional<ProcessReading> read(std::int32_t pid, const fs::path& procRoot,
                                   std::optional<std::uint32_t> ownUid = std::nullopt);

// One process with what tells which program it runs (its basic facts, path and
// arguments, as read() has them) but not its counters, for walking a chain of parents;
// the boot time and whether the root is a proc file system as the caller found them once
// for the whole walk.
struct ProgramRead {
    fs::path procRoot;
    std::uint64_t bootTime = 0;
    bool procFileSystem = true;
    std::uint32_t ownUid = 0;
};
std::optional<ProcessReading> readProgram(std::int32_t pid, const ProgramRead& walk);

// The basic facts of one process only.
std::optional<ProcessReading> basic(std::int32_t pid);
std::optional<ProcessReading> basic(std::int32_t pid, const fs::path& procRoot);

// The pids of all processes, all above 0.
std::vector<std::int32_t> allPids();
std::vector<std::int32_t> allPids(const fs::path& procRoot);

// The memory one process alone holds (ProcFs::privateBytes); absent when it cannot be
// read. With `held`, its status is read where that holds it open, and held there after.
std::optional<std::uint64_t> privateBytes(std::int32_t pid);
std::optional<std::uint64_t> privateBytes(std::int32_t pid, const fs::path& procRoot, ProcFs::HeldFile* held = nullptr);

// The outermost app bundle that contains an executable path: the path up to the first
// ".app/" (without the "/"), the path itself when it ends in ".app", else absent.
std::optional<std::string> outermostBundle(const std::string& path);

// Process key to name of the processes marked hung by the latest full read.
std::map<std::string, std::string> hung();

// Whether marked processes are read again once their mark is 120 seconds old. The
// application turns it on once at start; everything else leaves it off.
bool retryHung();
void setRetryHung(bool on);

// Cuts joined arguments to 400 characters (not bytes) plus "…".
std::string joinArguments(const std::vector<std::string>& arguments);

// Puts one detail read into a reading: path, arguments and name, the counters, and the
// responsible process (the reading's own pid when the details name none).
void apply(ProcessReading& reading, Details details);

}  // namespace ProcessTable
