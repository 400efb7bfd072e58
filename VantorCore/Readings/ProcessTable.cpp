#include "VantorCore/Readings/ProcessTable.hpp"

#include "Platform/ProcFs.hpp"
#include "VantorCore/Readings/ProcessDetailsQueue.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace ProcessTable {

namespace {

using Steady = std::chrono::steady_clock;
using Marks = std::map<std::string, VantorStore::HungMark>;

constexpr std::size_t chunkSize = 48;
constexpr double stuckAfter = 5;          // an in-flight read this old is stuck
constexpr double markLifetime = 1800;     // a mark not renewed for this long is dropped
constexpr double retryAfter = 120;        // with retryHung on, marks this old are read again
constexpr double resaveAfter = 60;        // an unchanged set of marks is written this often
constexpr std::size_t argumentLimit = 400;  // characters of the joined arguments

std::atomic<bool> retryHungFlag{false};

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How long the counters of a process that has not run are taken as they were.
constexpr double countersLifetime = 30;

struct CachedArguments {
    std::string path;
    std::string arguments;
    std::string argumentZero;
    std::optional<std::int32_t> responsiblePid;
    // The kernel's name of the process when its arguments were read: a process that
    // starts another program gets a new one, and its arguments are read again.
    std::string commandName;
    // The counters of the last detail read that read them, with the process's user and
    // CPU ticks and the time then: a process that has not run since keeps them for a
    // while (only a running process changes its own user).
    std::uint32_t uid = 0;
    std::optional<std::uint64_t> cpuTicks;
    double countersAt = 0;  // monotonic seconds
    std::optional<std::uint64_t> footprint, resident, diskRead, diskWrite;
};

// One process for its whole life, as its pid and start ticks name it, as a key of the
// tables kept in memory.
struct Incarnation {
    std::int32_t pid = 0;
    std::uint64_t startTicks = 0;
    bool operator==(const Incarnation&) const = default;
};

struct IncarnationHash {
    std::size_t operator()(const Incarnation& i) const noexcept {
        return std::hash<std::uint64_t>()(i.startTicks * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(i.pid));
    }
};

struct InFlight {
    std::string name;
    Date started;
};

// One full read's share of the detail results; workers of an earlier read keep their
// own box, so late results never reach a later read.
struct Box {
    std::mutex lock;
    std::condition_variable finished;
    std::unordered_map<std::int32_t, Details> details;
    std::size_t pendingChunks = 0;
};

struct WorkEntry {
    std::int32_t pid;
    std::uint32_t uid;
    bool tellUser;
    std::uint64_t startTime;
    std::uint64_t startTicks;
    std::string name;
    ProcFs::Stat stat;
    std::optional<ProcFs::Status> status;
    std::shared_ptr<ProcFs::ProcessFiles> files;
};

// The basic facts of a process from its stat file, all but its user.
// Linux: pid, ppid (field 4), start ticks (field 22) and the kernel-thread flag come from
// /proc/<pid>/stat; the start time in seconds is the boot time plus the start ticks in
// whole seconds.
ProcessReading factsOf(const ProcFs::Stat& stat, std::uint64_t bootTime) {
    ProcessReading r;
    r.pid = stat.pid;
    r.ppid = stat.ppid;
    r.commandName = Utf8::repaired(stat.comm);
    r.name = r.commandName;
    r.startTicks = stat.startTicks;
    r.startTime = bootTime + stat.startTicks / ProcFs::ticksPerSecond();
    r.kernelThread = stat.kernelThread();
    r.state = stat.state;
    r.responsiblePid = stat.pid;
    return r;
}

// Puts the user into basic facts; false when it cannot be told. The user is the
// process's effective user: on the proc file system the owner of the stat file when the
// stat was read with its owner and that is not root. Root there may also mean a process
// that is not dumpable; the owner of the process's folder is its effective user either
// way. In fixture trees (and when the folder cannot be looked at) the "Uid:" line of
// status tells, and status is kept in `status` for the detail read.
bool decideUser(const fs::path& root, const ProcFs::Stat& stat, bool procFileSystem, ProcessReading& r,
                std::optional<ProcFs::Status>& status) {
    std::optional<std::uint32_t> folderOwner;
    if (stat.kernelThread()) {
        r.uid = 0;
    } else if (procFileSystem && stat.fileOwner && *stat.fileOwner != 0) {
        r.uid = *stat.fileOwner;
    } else if (procFileSystem && (folderOwner = ProcFs::folderOwner(root, stat.pid))) {
        r.uid = *folderOwner;
    } else {
        status = ProcFs::status(root, stat.pid);
        if (!status) return false;
        auto uid = status->effectiveUid ? status->effectiveUid : status->realUid;
        if (!uid) return false;
        r.uid = *uid;
    }
    return true;
}

// Whether the user of a process is left to its detail read (DetailRequest::tellUser):
// on the proc file system, with the platform's reader, for a process the read is sent
// for. The details read its status in any case, and a pass over every process of a busy
// machine then looks at no file of a process on this thread but its stat.
bool userToldByDetails(const ProcFs::Stat& stat, bool procFileSystem, bool platformReader) {
    return procFileSystem && platformReader && !stat.kernelThread() && !(stat.fileOwner && *stat.fileOwner != 0);
}

std::optional<ProcessReading> basicWith(const fs::path& root, std::int32_t pid, std::uint64_t bootTime) {
    auto stat = ProcFs::stat(root, pid);
    if (!stat) return std::nullopt;
    ProcessReading r = factsOf(*stat, bootTime);
    std::optional<ProcFs::Status> status;
    if (!decideUser(root, *stat, ProcFs::isProcFileSystem(root), r, status)) return std::nullopt;
    return r;
}

// CPU time is utime + stime of stat.
std::uint64_t cpuNanosOf(const ProcFs::Stat& stat) {
    return ProcFs::nanosFromTicks(stat.utimeTicks) + ProcFs::nanosFromTicks(stat.stimeTicks);
}

// What the stat of a process that has not run since its counters were read tells: its
// CPU time, and its running threads: none of several (none of them ran), or its own
// state when it has one.
void idleFigures(Details& d, const ProcFs::Stat& stat) {
    d.cpuNanos = cpuNanosOf(stat);
    d.readyThreads = stat.threads <= 1 && stat.state == 'R' ? 1 : 0;
}

std::uint32_t ownUidOf(const Source& source) { return source.ownUid ? *source.ownUid : static_cast<std::uint32_t>(::getuid()); }

}  // namespace

struct State::Impl {
    ProcessDetailsQueue queue;

    mutable std::mutex hungLock;
    std::unordered_map<std::string, InFlight> inFlight;
    std::map<std::string, std::string> hung;
    std::optional<Date> lastHungSave;  // absent: never

    mutable std::mutex cacheLock;
    std::unordered_map<Incarnation, CachedArguments, IncarnationHash> arguments;

    static std::optional<std::uint64_t> cpuTicksOf(const ProcFs::Stat* stat) {
        if (!stat) return std::nullopt;
        return stat->utimeTicks + stat->stimeTicks;
    }

    // Whether a cache entry still holds the program a process runs now, and whether the
    // process also used no CPU since that entry's counters were read less than
    // `countersLifetime` ago (a process that did not run changed none of its own).
    static bool sameProgram(const CachedArguments& c, const ProcFs::Stat* stat) {
        return !stat || c.commandName == stat->comm;
    }
    static bool idle(const CachedArguments& c, const ProcFs::Stat* stat, double now) {
        const std::optional<std::uint64_t> cpuTicks = cpuTicksOf(stat);
        return cpuTicks && c.cpuTicks == cpuTicks && now - c.countersAt < countersLifetime && sameProgram(c, stat);
    }

    // What the argument cache gives for one process: its path, arguments and
    // responsible process while it runs the same program, and its counters while it is
    // idle. Taken while the cache is held: a concurrent read may drop the entry before
    // this one stores its answer.
    struct Given {
        CachedArguments cached;
        bool idle = false;
    };
    std::optional<Given> lookup(const Incarnation& key, const ProcFs::Stat* stat, double now) const {
        std::lock_guard<std::mutex> held(cacheLock);
        auto it = arguments.find(key);
        if (it == arguments.end() || !sameProgram(it->second, stat)) return std::nullopt;
        const CachedArguments& c = it->second;
        Given given{CachedArguments{c.path, c.arguments, c.argumentZero, c.responsiblePid, {}, 0, {}, 0, {}, {}, {}, {}},
                    idle(c, stat, now)};
        if (given.idle) {
            given.cached.footprint = c.footprint;
            given.cached.resident = c.resident;
            given.cached.diskRead = c.diskRead;
            given.cached.diskWrite = c.diskWrite;
        }
        return given;
    }

    // The reader's answer to what the cache did not give, completed from what it gave.
    static Details answer(const DetailReader& reader, DetailRequest request, std::optional<Given>& given) {
        request.wantArguments = !given;
        if (given && given->idle) request.readCounters = false;
        Details d = reader(request);
        if (given) {
            d.path = std::move(given->cached.path);
            d.arguments = std::move(given->cached.arguments);
            d.argumentZero = std::move(given->cached.argumentZero);
            d.responsiblePid = given->cached.responsiblePid;
        }
        if (given && given->idle) {
            d.footprint = given->cached.footprint;
            d.resident = given->cached.resident;
            d.diskRead = given->cached.diskRead;
            d.diskWrite = given->cached.diskWrite;
        }
        return d;
    }

    // One detail read: path, arguments and responsible process come from the argument
    // cache when the process was read before and runs the same program; the memory, disk
    // and thread counters are read again unless the process has not run (lookup). The
    // answer goes to the cache.
    Details detailRead(const DetailReader& reader, const DetailRequest& request, std::uint64_t startTicks) {
        const ProcFs::Stat* stat = request.stat ? &*request.stat : nullptr;
        const double now = Clock::monotonicSeconds();
        const Incarnation key{request.pid, startTicks};
        std::optional<Given> given = lookup(key, stat, now);
        const bool idle = given && given->idle;
        Details d = answer(reader, request, given);
        std::lock_guard<std::mutex> held(cacheLock);
        auto [it, added] = arguments.try_emplace(key);
        CachedArguments& entry = it->second;
        if (added || !given) {
            entry.path = d.path;
            entry.arguments = d.arguments;
            entry.argumentZero = d.argumentZero;
            entry.responsiblePid = d.responsiblePid;
            entry.commandName = stat ? stat->comm : std::string();
        }
        if (!idle || added) {
            entry.uid = d.uid.value_or(request.uid);
            entry.cpuTicks = cpuTicksOf(stat);
            entry.countersAt = now;
            entry.footprint = d.footprint;
            entry.resident = d.resident;
            entry.diskRead = d.diskRead;
            entry.diskWrite = d.diskWrite;
        }
        return d;
    }

    // The details and user of a process that has not run since its counters were read,
    // from the cache and its stat file alone; nothing when the cache cannot give them.
    // Reads no file, so it runs on the caller's thread.
    std::optional<Details> idleDetails(const ProcessReading& basic, const ProcFs::Stat& stat, double now,
                                       std::uint32_t& uid) const {
        std::lock_guard<std::mutex> held(cacheLock);
        auto it = arguments.find(Incarnation{basic.pid, basic.startTicks});
        if (it == arguments.end() || !idle(it->second, &stat, now)) return std::nullopt;
        const CachedArguments& c = it->second;
        uid = c.uid;
        Details d;
        d.path = c.path;
        d.arguments = c.arguments;
        d.argumentZero = c.argumentZero;
        d.responsiblePid = c.responsiblePid;
        d.footprint = c.footprint;
        d.resident = c.resident;
        d.diskRead = c.diskRead;
        d.diskWrite = c.diskWrite;
        idleFigures(d, stat);
        return d;
    }
};

State::State() : impl(std::make_shared<Impl>()) {}
State::~State() = default;

State& State::shared() {
    // Created once and never destroyed: detached detail reads may outlive main().
    static State* state = new State();
    return *state;
}

std::map<std::string, std::string> State::hung() const {
    std::lock_guard<std::mutex> held(impl->hungLock);
    return impl->hung;
}

std::size_t State::inFlightCount() const {
    std::lock_guard<std::mutex> held(impl->hungLock);
    return impl->inFlight.size();
}

std::size_t State::cachedArguments() const {
    std::lock_guard<std::mutex> held(impl->cacheLock);
    return impl->arguments.size();
}

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments[i];
    }
    // Count characters (code points), not bytes, and cut only between characters.
    std::size_t characters = 0;
    for (size_t i = 0; i < joined.size(); ++i) {
        if ((static_cast<unsigned char>(joined[i]) & 0xC0) == 0x80) continue;
        if (characters == argumentLimit) {
            joined.resize(i);
            joined += "\u2026";
            return joined;
        }
        ++characters;
    }
    return joined;
}

ArgumentArea readArgumentArea(const fs::path& procRoot, std::int32_t pid) {
    ArgumentArea area;
    if (auto exe = ProcFs::executable(procRoot, pid)) area.path = Utf8::repaired(*exe);
    if (auto entries = ProcFs::commandLine(procRoot, pid)) {
        for (auto& entry : *entries) entry = Utf8::repaired(entry);
        area.arguments = joinArguments(*entries);
        if (!entries->empty()) area.argumentZero = entries->front();
    }
    return area;
}

// Linux: path is the exe link, arguments the NUL-separated entries of cmdline (only for
// the caller's own user; other users' are not even opened). Linux names no responsible
// process, so the process answers for itself. CPU time is utime + stime of stat; the
// footprint is RssAnon + RssShmem + VmSwap and the resident size VmRSS of status; disk
// bytes are read_bytes/write_bytes of io. Running threads count the tasks in state 'R'
// (a single-threaded process answers from its own state, without listing task/).
Details readDetails(const fs::path& procRoot, const DetailRequest& request, std::uint32_t ownUid) {
    Details d;
    const std::int32_t pid = request.pid;
    // The status the full read found moments before, else read here once it is needed.
    std::optional<ProcFs::Status> ownStatus;
    auto statusRead = [&]() -> const ProcFs::Status* {
        if (request.status) return &*request.status;
        if (!ownStatus) ownStatus = ProcFs::status(procRoot, pid, request.files ? &request.files->status : nullptr);
        return ownStatus ? &*ownStatus : nullptr;
    };
    if (request.tellUser) {
        // The user first: it decides whether path and arguments are read.
        if (const ProcFs::Status* status = statusRead()) d.uid = status->effectiveUid ? status->effectiveUid : status->realUid;
        if (!d.uid) d.uid = ProcFs::folderOwner(procRoot, pid);
        if (!d.uid) return d;
    }
    const std::uint32_t uid = d.uid.value_or(request.uid);
    if (request.wantArguments && uid == ownUid) {
        ArgumentArea area = readArgumentArea(procRoot, pid);
        d.path = std::move(area.path);
        d.arguments = std::move(area.arguments);
        d.argumentZero = std::move(area.argumentZero);
    }
    // The files the full read found moments before, else read here.
    std::optional<ProcFs::Stat> ownStat;
    if (!request.stat) ownStat = ProcFs::stat(procRoot, pid);
    const ProcFs::Stat* stat = request.stat ? &*request.stat : ownStat ? &*ownStat : nullptr;
    if (!request.readCounters) {
        if (stat) idleFigures(d, *stat);
        return d;
    }
    if (stat) d.cpuNanos = cpuNanosOf(*stat);
    const ProcFs::Status* status = statusRead();
    if (status && status->vmRss) {
        d.resident = status->vmRss;
        d.footprint = status->rssAnon.value_or(0) + status->rssShmem.value_or(0) + status->vmSwap.value_or(0);
    }
    if (status) d.privateBytes = ProcFs::privateBytes(*status);
    if (status && status->pidNamespaces) d.nestedPidNamespace = *status->pidNamespaces > 1;
    if (auto io = ProcFs::io(procRoot, pid, request.files ? &request.files->io : nullptr)) {
        d.diskRead = io->readBytes;
        d.diskWrite = io->writeBytes;
    }
    if (stat) {
        d.readyThreads = ProcFs::runningThreads(
            procRoot, pid, *stat, stat->threads > 0 ? std::optional<std::int64_t>(stat->threads) : (status ? status->threads : std::nullopt),
            request.files ? &request.files->threads : nullptr);
    }
    return d;
}

void apply(ProcessReading& reading, Details details) {
    if (!details.path.empty()) reading.name = lastComponent(details.path);
    reading.path = std::move(details.path);
    reading.arguments = std::move(details.arguments);
    reading.argumentZero = std::move(details.argumentZero);
    reading.cpuNanos = details.cpuNanos;
    reading.footprintBytes = details.footprint;
    reading.residentBytes = details.resident;
    reading.diskReadBytes = details.diskRead;
    reading.diskWriteBytes = details.diskWrite;
    reading.readyThreads = details.readyThreads;
    reading.privateBytes = details.privateBytes;
    reading.nestedPidNamespace = details.nestedPidNamespace;
    reading.responsiblePid = details.responsiblePid.value_or(reading.pid);
}

std::vector<std::int32_t> allPids(const fs::path& procRoot) { return ProcFs::pids(procRoot); }
std::vector<std::int32_t> allPids() { return allPids(ProcFs::defaultRoot); }

std::optional<ProcessReading> basic(std::int32_t pid, const fs::path& procRoot) {
    if (pid <= 0) return std::nullopt;
    return basicWith(procRoot, pid, ProcFs::bootTime(procRoot).value_or(0));
}
std::optional<ProcessReading> basic(std::int32_t pid) { return basic(pid, ProcFs::defaultRoot); }

std::optional<ProcessReading> read(std::int32_t pid, const fs::path& procRoot, std::optional<std::uint32_t> ownUid) {
    auto reading = basic(pid, procRoot);
    if (!reading) return std::nullopt;
    DetailRequest request;
    request.pid = reading->pid;
    request.uid = reading->uid;
    apply(*reading, readDetails(procRoot, request, ownUid.value_or(static_cast<std::uint32_t>(::getuid()))));
    return reading;
}
std::optional<ProcessReading> read(std::int32_t pid) { return read(pid, ProcFs::defaultRoot); }

std::optional<ProcessReading> readProgram(std::int32_t pid, const ProgramRead& walk) {
    if (pid <= 0) return std::nullopt;
    std::optional<ProcFs::Stat> stat = ProcFs::stat(walk.procRoot, pid);
    if (!stat) return std::nullopt;
    ProcessReading reading = factsOf(*stat, walk.bootTime);
    std::optional<ProcFs::Status> status;
    if (!decideUser(walk.procRoot, *stat, walk.procFileSystem, reading, status)) return std::nullopt;
    DetailRequest request;
    request.pid = reading.pid;
    request.uid = reading.uid;
    request.readCounters = false;
    request.stat = std::move(stat);
    apply(reading, readDetails(walk.procRoot, request, walk.ownUid));
    return reading;
}

// Linux: RssAnon + VmSwap of status (see ProcFs::privateBytes).
std::optional<std::uint64_t> privateBytes(std::int32_t pid, const fs::path& procRoot, ProcFs::HeldFile* held) {
    if (pid <= 0) return std::nullopt;
    return ProcFs::privateBytes(procRoot, pid, held);
}
std::optional<std::uint64_t> privateBytes(std::int32_t pid) { return privateBytes(pid, ProcFs::defaultRoot); }

std::optional<std::string> outermostBundle(const std::string& path) {
    // One scan of the path: cheaper than looking it up in a table of earlier answers.
    if (size_t at = path.find(".app/"); at != std::string::npos) return path.substr(0, at + 4);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".app") == 0) return path;
    return std::nullopt;
}

std::map<std::string, std::string> hung() { return State::shared().hung(); }

bool retryHung() { return retryHungFlag.load(); }
void setRetryHung(bool on) { retryHungFlag.store(on); }

ProcessMap read(double deadline) { return read(deadline, Source{}); }

ProcessMap read(double deadline, const Source& source) {
    State& state = source.state ? *source.state : State::shared();
    std::shared_ptr<State::Impl> impl = state.impl;
    const fs::path root = source.procRoot;
    const std::uint32_t ownUid = ownUidOf(source);
    const std::function<Date()> clock = source.clock ? source.clock : std::function<Date()>(&Clock::now);
    const DetailReader reader = source.detailReader
        ? source.detailReader
        : DetailReader([root, ownUid](const DetailRequest& r) { return readDetails(root, r, ownUid); });
    const bool retry = source.retryHung.value_or(retryHung());
    const fs::path hungFile = source.hungFile.empty() ? VantorStore::directory() / "hung-v2.json" : source.hungFile;

    // Processes not to read: those with a read running, and those whose mark still
    // counts (unless it is due for a retry).
    const Date now = clock();
    Marks loaded = VantorStore::readDocument<Marks>(hungFile).value_or(Marks{});
    std::unordered_set<std::string> skip;
    {
        std::lock_guard<std::mutex> held(impl->hungLock);
        for (const auto& [key, entry] : impl->inFlight) skip.insert(key);
    }
    for (const auto& [key, mark] : loaded) {
        const double age = secondsBetween(mark.since, now);
        if (age < markLifetime && (!retry || age < retryAfter)) skip.insert(key);
    }

    // A box of this read's own for the detail reads' answers.
    auto box = std::make_shared<Box>();
    // The work goes out in chunks of 48 per work item, each as soon as it is full: the
    // details queue reads the first processes while this thread reads the stat files of
    // the others.
    std::vector<WorkEntry> chunk;
    auto submit = [&] {
        if (chunk.empty()) return;
        {
            std::lock_guard<std::mutex> held(box->lock);
            ++box->pendingChunks;
        }
        impl->queue.submit([impl, box, reader, clock, chunk = std::move(chunk)]() mutable {
            for (WorkEntry& entry : chunk) {
                std::string key = processKey(entry.pid, entry.startTime);
                {
                    std::lock_guard<std::mutex> held(impl->hungLock);
                    impl->inFlight[key] = InFlight{entry.name, clock()};
                }
                std::optional<Details> details;
                try {
                    details = impl->detailRead(
                        reader,
                        DetailRequest{entry.pid, entry.uid, true, true, std::move(entry.stat), std::move(entry.status),
                                      std::move(entry.files), entry.tellUser},
                        entry.startTicks);
                } catch (...) {
                    // A reader that fails gives no details; the process keeps its basic facts.
                }
                {
                    std::lock_guard<std::mutex> held(impl->hungLock);
                    impl->inFlight.erase(key);
                }
                if (details) {
                    std::lock_guard<std::mutex> held(box->lock);
                    box->details[entry.pid] = std::move(*details);
                }
            }
            std::lock_guard<std::mutex> held(box->lock);
            --box->pendingChunks;
            box->finished.notify_all();
        });
        chunk = {};
        chunk.reserve(chunkSize);
    };
    chunk.reserve(chunkSize);

    // Basic facts of every process from its stat file. With the platform's reader, a
    // process that has not run since its details were read is answered here from the
    // cache, user included, and no other file of it is touched; the others go on the
    // work list with the files read for them.
    const std::uint64_t bootTime = source.bootTime ? *source.bootTime : ProcFs::bootTime(root).value_or(0);
    const bool procFileSystem = ProcFs::isProcFileSystem(root);
    const double monotonicNow = Clock::monotonicSeconds();
    // In pid order (the proc file system lists them so already), so the work goes out in
    // the same order whatever the directory order of the root.
    ProcFs::HeldFiles* const heldFiles = procFileSystem ? source.heldFiles : nullptr;
    std::vector<std::int32_t> pids = heldFiles ? heldFiles->pids(root, monotonicNow) : allPids(root);
    std::sort(pids.begin(), pids.end());
    // The detail reads hold their files only while room is left for the stat files.
    if (heldFiles) heldFiles->reserveForPass(pids);
    ProcessMap result;
    result.reserve(pids.size());
    std::vector<std::int32_t> readPids, answered, untold;
    readPids.reserve(pids.size());
    const ProcFs::OpenRoot openRoot(root);
    for (std::int32_t pid : pids) {
        std::optional<ProcFs::Stat> stat = heldFiles ? heldFiles->read(openRoot, pid) : ProcFs::stat(openRoot, pid, false);
        if (!stat) continue;
        readPids.push_back(pid);
        ProcessReading r = factsOf(*stat, bootTime);
        const bool skipped = !skip.empty() && skip.count(processKey(r));
        if (!source.detailReader && !skipped) {
            if (auto d = impl->idleDetails(r, *stat, monotonicNow, r.uid)) {
                apply(r, std::move(*d));
                answered.push_back(pid);
                result.emplace(pid, std::move(r));
                continue;
            }
        }
        std::optional<ProcFs::Status> status;
        const bool tellUser = !skipped && userToldByDetails(*stat, procFileSystem, !source.detailReader);
        if (tellUser) {
            untold.push_back(pid);
        } else if (!decideUser(root, *stat, procFileSystem, r, status)) {
            continue;
        }
        if (!skipped) {
            chunk.push_back(WorkEntry{pid, r.uid, tellUser, r.startTime, r.startTicks, r.name, std::move(*stat),
                                      std::move(status), heldFiles ? heldFiles->filesOf(pid) : nullptr});
            if (chunk.size() == chunkSize) submit();
        }
        result.emplace(pid, std::move(r));
    }
    submit();

    if (heldFiles) heldFiles->keepOnly(readPids);

    // The marks that still count: those of processes alive now.
    Marks kept;
    if (!loaded.empty()) {
        std::unordered_set<std::string> alive;
        for (const auto& [pid, r] : result) alive.insert(processKey(r));
        for (auto& [key, mark] : loaded) {
            if (alive.count(key) && secondsBetween(mark.since, now) < markLifetime) kept.emplace(key, mark);
        }
    }

    // The argument cache forgets processes that are gone (the detail reads under way
    // store only processes of this pass, which are alive).
    {
        std::lock_guard<std::mutex> held(impl->cacheLock);
        for (auto it = impl->arguments.begin(); it != impl->arguments.end();) {
            auto reading = result.find(it->first.pid);
            const bool alive = reading != result.end() && reading->second.startTicks == it->first.startTicks;
            it = alive ? std::next(it) : impl->arguments.erase(it);
        }
    }

    // Wait for the work or the deadline. The wait wakes now and then to let the
    // queue add a thread when all of its threads are stuck.
    double limit = std::isfinite(deadline) ? std::clamp(deadline, 0.0, 86400.0) : (deadline > 0 ? 86400.0 : 0.0);
    const Steady::time_point until = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limit));
    for (;;) {
        std::unique_lock<std::mutex> held(box->lock);
        auto slice = std::min(until, Steady::now() + std::chrono::milliseconds(100));
        if (box->finished.wait_until(held, slice, [&] { return box->pendingChunks == 0; })) break;
        if (Steady::now() >= until) break;
        held.unlock();
        impl->queue.nudge();
    }

    // What arrived in time; late answers go to the emptied box and are dropped.
    std::unordered_map<std::int32_t, Details> details;
    {
        std::lock_guard<std::mutex> held(box->lock);
        details.merge(box->details);
        box->details.clear();
    }

    // Reads stuck for 5 seconds or more are marked (again) as of now; marks of
    // processes whose read completed are dropped.
    std::vector<std::pair<std::string, std::string>> stuck;
    {
        std::lock_guard<std::mutex> held(impl->hungLock);
        for (const auto& [key, entry] : impl->inFlight) {
            if (secondsBetween(entry.started, now) >= stuckAfter) stuck.emplace_back(key, entry.name);
        }
    }
    std::unordered_set<std::string> done;
    if (!kept.empty()) {
        for (const auto& [pid, d] : details) done.insert(processKey(result.at(pid)));
        for (std::int32_t pid : answered) done.insert(processKey(result.at(pid)));
    }
    Marks marks;
    for (const auto& [key, mark] : kept) {
        if (!done.count(key)) marks.emplace(key, mark);
    }
    for (const auto& [key, name] : stuck) marks[key] = VantorStore::HungMark{name, now};

    // Save when the set changed, or an unchanged non-empty set once a minute. The
    // set is compared with the marks as loaded, not only those kept: otherwise the marks
    // of exited processes and expired marks would never leave the file.
    bool changed = marks.size() != loaded.size();
    if (!changed) {
        for (const auto& [key, mark] : marks) {
            if (!loaded.count(key)) {
                changed = true;
                break;
            }
        }
    }
    std::optional<Date> lastSave;
    {
        std::lock_guard<std::mutex> held(impl->hungLock);
        lastSave = impl->lastHungSave;
    }
    if (changed || (!marks.empty() && (!lastSave || secondsBetween(*lastSave, now) > resaveAfter))) {
        writeJSON(marks, hungFile);
        std::lock_guard<std::mutex> held(impl->hungLock);
        impl->lastHungSave = now;
    }

    // Publish the marks for the sampler.
    {
        std::map<std::string, std::string> names;
        for (const auto& [key, mark] : marks) names.emplace(key, mark.name);
        std::lock_guard<std::mutex> held(impl->hungLock);
        impl->hung = std::move(names);
    }

    // The users the details told; those of processes whose details did not tell it are
    // decided here as for any other process, and a process whose user cannot be told is
    // left out.
    for (std::int32_t pid : untold) {
        auto it = result.find(pid);
        auto told = details.find(pid);
        if (told != details.end() && told->second.uid) {
            it->second.uid = *told->second.uid;
            continue;
        }
        if (told != details.end()) details.erase(told);
        ProcFs::Stat own;
        own.pid = pid;
        std::optional<ProcFs::Status> status;
        if (!decideUser(root, own, procFileSystem, it->second, status)) result.erase(it);
    }
    // Readings without details keep their basic facts.
    for (auto& [pid, d] : details) {
        if (auto it = result.find(pid); it != result.end()) apply(it->second, std::move(d));
    }
    return result;
}

}  // namespace ProcessTable
