#include "VantorCore/Disk/DiskWalker.hpp"

#include "Platform/ThreadSchedule.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Disk/WalkWidth.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace DiskUsage {

namespace {

constexpr std::int64_t keptChild = 1'048'576;       // 1 MiB
constexpr std::size_t mostChildren = 300;
constexpr std::int64_t bigFile = 209'715'200;       // 200 MiB
constexpr std::int64_t lookEvery = 5000;            // entries between looks at cancel and deadline
constexpr std::int64_t flushEvery = 256;            // entries a thread counts before adding them up
constexpr int mostCores = 8;                        // threads while the processor bounds the walk
constexpr int mostThreads = 16;                     // threads however long the calls wait
constexpr int seekingThreads = 2;                   // threads on a seeking disk
constexpr std::int64_t reportEvery = 1024;          // calls a thread times before reporting them, unless one waited
// A call faster than this did not wait for a device; a slower one is asked how long it slept.
constexpr std::chrono::microseconds mayHaveWaited{10};

// An open folder, closed when the last of its subfolders has been opened from it.
struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

enum class State : std::uint8_t { waiting, walked, privacy, noAccess, failed };

struct Dir {
    std::string name;
    Dir* parent = nullptr;
    std::uint32_t ordinal = 0;  // place among its parent's entries, in listing order
    State state = State::waiting;
    std::int64_t bytes = 0, files = 0, recent = 0;  // its own files, later its whole tree
    std::vector<Dir*> children;                     // subfolders in listing order
    std::unique_ptr<Node> node;                     // while the tree is built
};

// A file met at a place of the walk; the place orders files the way a walk in listing
// order meets them.
struct Met {
    Dir* dir = nullptr;
    std::uint32_t ordinal = 0;
    std::int64_t bytes = 0;
    bool recent = false;
    std::string name;                    // big regular files only
    std::optional<std::int64_t> modified;  // seconds since 1970, big regular files only
    std::uint64_t device = 0, inode = 0;   // several links only
};

std::vector<std::uint32_t> placeOf(const Dir* dir, std::uint32_t ordinal) {
    std::vector<std::uint32_t> place{ordinal};
    for (const Dir* d = dir; d->parent; d = d->parent) place.push_back(d->ordinal);
    std::reverse(place.begin(), place.end());
    return place;
}

std::string pathOf(const Dir* dir) {
    std::vector<const Dir*> chain;
    for (const Dir* d = dir; d; d = d->parent) chain.push_back(d);
    std::string path = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        if (path.empty() || path.back() != '/') path += '/';
        path += (*it)->name;
    }
    return path;
}


Node lockedNode(std::string path, Lock lock) {
    Node n;
    n.name = DiskPlaces::lastComponent(path);
    n.path = std::move(path);
    n.lock = lock;
    return n;
}

// Allows as many open folders as the hard limit, once per process.
void raiseOpenFileLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

WalkLimits limitsHere() {
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, mostCores);
    return WalkLimits{cores, mostThreads, seekingThreads};
}

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

}  // namespace

// One root's walk: folders are tasks on a shared stack that the threads take from. Unless
// the number of threads is given, the calls into the file system are timed and the threads
// that take folders follow what bounds the walk (WalkWidth.hpp); threads are started as
// they are first needed and left idle while fewer are wanted.
struct WalkRun {
    Walker& walker;
    dev_t rootDevice = 0;
    const bool adaptive;
    const WalkLimits limits;

    std::mutex lock;
    std::condition_variable ready;
    struct Task {
        Dir* dir;
        std::shared_ptr<Descriptor> parent;
    };
    std::vector<Task> stack;
    std::atomic<int> busy{0};  // changed under the lock, read without it by the timing
    int width = 1;             // threads with a lower index take folders
    std::vector<std::thread> helpers;
    std::deque<Dir> dirs;  // every folder met; a parent comes before its children

    std::mutex waitsLock;  // taken before the lock when both are
    WalkWaits seen;  // since the last decision
    WalkWidth decided;

    std::mutex metLock;
    std::vector<Met> single;  // big files with one link
    std::vector<Met> linked;  // files with several links

    struct Local {
        std::int64_t entries = 0, bytes = 0, files = 0;
        std::vector<Met> single, linked;
        WalkWaits waits;
        std::chrono::steady_clock::time_point lastCall;  // when the call before ended
        ThreadSchedule::Reader schedule;                  // made by the thread that walks with it
        ThreadSchedule::Counts scheduled;                 // as last read
        std::chrono::nanoseconds queuedReported{0};       // queued for a processor until the last report
    };

    WalkRun(Walker& w, int threads)
        : walker(w),
          adaptive(threads <= 0),
          limits(threads > 0 ? WalkLimits{threads, threads, threads} : limitsHere()),
          decided{limits.cores, false} {}

    // A folder met; called under the lock once threads run.
    Dir* add(std::string name, Dir* parent, std::uint32_t ordinal) {
        Dir& d = dirs.emplace_back();
        d.name = std::move(name);
        d.parent = parent;
        d.ordinal = ordinal;
        return &d;
    }

    bool timing(const Local& local) const { return adaptive && local.schedule.readable(); }

    // Starts timing calls afresh, after a stretch that was no call (taking a task, a lock).
    void restartClock(Local& local) const {
        if (timing(local)) local.lastCall = std::chrono::steady_clock::now();
    }

    // Counts the call that just ended, timed from the end of the one before it; a slow one
    // waited for the device as long as it slept.
    void timed(Local& local) {
        if (!timing(local)) return;
        const auto now = std::chrono::steady_clock::now();
        const auto took = now - local.lastCall;
        local.lastCall = now;
        ++local.waits.calls;
        local.waits.called += took;
        if (took < mayHaveWaited) return;
        const std::optional<ThreadSchedule::Counts> counts = local.schedule.read();
        if (!counts) return;
        const ThreadSchedule::Counts before = std::exchange(local.scheduled, *counts);
        if (counts->runs == before.runs) return;  // never off the processor
        // Queued since the last reading, which may reach back before this call: the sleep
        // is rather under- than overstated.
        const auto slept = took - (counts->queued - before.queued);
        if (slept < mayHaveWaited) return;  // preempted
        ++local.waits.waits;
        local.waits.waited += slept;
        const int listing = busy.load(std::memory_order_relaxed);
        if (listing >= WalkWaits::fewestListing) local.waits.perRead.push_back(slept / listing);
    }

    // Adds the thread's timed calls to what the walk has seen, and sets the number of
    // threads anew when enough has been seen.
    void report(Local& local) {
        if (!adaptive || (local.waits.waits == 0 && local.waits.calls < reportEvery)) return;
        // Time spent queued for a processor that others keep busy tells nothing of the device.
        if (const std::optional<ThreadSchedule::Counts> counts = local.schedule.read()) {
            const auto queued = counts->queued - std::exchange(local.queuedReported, counts->queued);
            local.waits.called = std::max(local.waits.called - queued, local.waits.waited);
            local.scheduled = *counts;
        }
        std::lock_guard hold(waitsLock);
        seen.add(local.waits);
        local.waits = WalkWaits{};
        if (!seen.full()) return;
        decided = walkWidth(seen, decided, limits);
        seen = WalkWaits{};
        std::lock_guard holdTasks(lock);  // always taken after waitsLock
        setWidth(decided.threads);
    }

    // Lets `threads` threads take folders, starting those not started yet; when no more
    // can be started, the walk goes on with those it has. Called under the lock.
    void setWidth(int threads) {
        while (static_cast<int>(helpers.size()) + 1 < threads) {
            try {
                helpers.emplace_back([this, index = static_cast<int>(helpers.size()) + 1] { work(index); });
            } catch (const std::system_error&) {
                break;  // fewer threads walk the same tree
            }
        }
        const int before = width;
        width = std::min(threads, static_cast<int>(helpers.size()) + 1);
        if (width > before) ready.notify_all();
    }

    void flush(Local& local, const Dir* at) {
        Walker::Totals& t = walker.totals_;
        const std::int64_t before = t.entries.fetch_add(local.entries);
        const std::int64_t bytes = t.bytes.fetch_add(local.bytes) + local.bytes;
        const std::int64_t files = t.files.fetch_add(local.files) + local.files;
        const bool look = before / lookEvery != (before + local.entries) / lookEvery;
        local.entries = local.bytes = local.files = 0;
        if (!local.single.empty() || !local.linked.empty()) {
            std::lock_guard hold(metLock);
            std::move(local.single.begin(), local.single.end(), std::back_inserter(single));
            std::move(local.linked.begin(), local.linked.end(), std::back_inserter(linked));
            local.single.clear();
            local.linked.clear();
        }
        if (!look) return;
        const Walker::Options& o = walker.options_;
        if (o.progress) {
            o.progress->store(bytes, files, pathOf(at));
            if (o.progress->cancelled()) walker.stopped_ = true;
        }
        if (std::chrono::steady_clock::now() > o.deadline) walker.stopped_ = true;
    }

    // Flushes the counts and the timed calls in the middle of a listing.
    void flushListing(Local& local, const Dir* at) {
        flush(local, at);
        report(local);
        restartClock(local);
    }

    bool isProtected(const Dir* dir) {
        if (!walker.privacyNames_.contains(dir->name) && !walker.privacy_.contains(dir->name)) return false;
        const std::string path = pathOf(dir);
        return walker.privacy_.contains(path) && isLocked(path, walker.options_.home, walker.options_.access);
    }

    // Lists one folder: counts its files, makes its subfolders and hands them on.
    void list(Task task, Local& local) {
        Dir* dir = task.dir;
        const int parentFd = task.parent ? task.parent->fd : AT_FDCWD;
        restartClock(local);
        int fd = ::openat(parentFd, dir->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        timed(local);
        task.parent.reset();
        if (fd < 0) {
            dir->state = State::noAccess;
            return;
        }
        auto self = std::make_shared<Descriptor>(fd);
        struct stat own {};
        const int statted = ::fstat(fd, &own);
        timed(local);
        if (statted != 0) {
            dir->state = State::noAccess;
            return;
        }
        dir->state = State::walked;
        if (own.st_dev != rootDevice) return;  // a mount point: an empty folder

        std::vector<std::pair<std::string, std::uint32_t>> subfolders;  // name and place
        alignas(8) char buffer[32768];
        std::uint32_t ordinal = 0;
        for (;;) {
            if (walker.stopped_) break;
            const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            timed(local);
            if (got == 0) break;
            if (got < 0) {
                dir->state = State::failed;
                break;
            }
            for (long at = 0; at < got;) {
                auto* entry = reinterpret_cast<linux_dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                const std::uint32_t place = ordinal++;
                unsigned type = entry->d_type;
                struct statx sx {};
                bool stated = false;
                if (type != DT_DIR) {
                    stated = ::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                     STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS | STATX_MTIME | STATX_BTIME,
                                     &sx) == 0;
                    timed(local);
                    if (!stated) {
                        ++local.entries;
                        continue;  // no stat information: ignored
                    }
                    if (S_ISDIR(sx.stx_mode)) type = DT_DIR;
                }
                if (type == DT_DIR) {
                    local.entries += 2;  // met on the way in and on the way out
                    subfolders.emplace_back(name, place);
                    continue;
                }
                ++local.entries;
                const std::int64_t size = static_cast<std::int64_t>(sx.stx_blocks) * 512;
                const std::int64_t changed = std::max<std::int64_t>(
                    sx.stx_mtime.tv_sec, (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec);
                const bool recent = changed >= walker.recentCutoff_;
                const bool big = S_ISREG(sx.stx_mode) && size >= bigFile;
                local.bytes += size;
                ++local.files;
                if (sx.stx_nlink >= 2) {
                    Met m{dir, place, size, recent, big ? name : "", std::nullopt,
                          makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
                    if (big) m.modified = sx.stx_mtime.tv_sec;
                    local.linked.push_back(std::move(m));
                    continue;
                }
                dir->bytes += size;
                dir->files += 1;
                if (recent) dir->recent += size;
                if (big) local.single.push_back(Met{dir, place, size, recent, name, sx.stx_mtime.tv_sec, 0, 0});
                if (local.entries >= flushEvery) flushListing(local, dir);
            }
            if (local.entries >= flushEvery) flushListing(local, dir);
        }
        flush(local, dir);
        report(local);
        if (subfolders.empty()) return;
        std::lock_guard hold(lock);
        const std::size_t before = stack.size();
        for (auto& [name, place] : subfolders) {
            Dir* child = add(std::move(name), dir, place);
            dir->children.push_back(child);
            if (isProtected(child)) {
                child->state = State::privacy;
            } else {
                stack.push_back({child, self});
            }
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(before), stack.end());
        if (stack.size() > before) ready.notify_all();
    }

    void work(int index) {
        Local local;
        if (std::optional<ThreadSchedule::Counts> counts = local.schedule.read()) {
            local.scheduled = *counts;
            local.queuedReported = counts->queued;
        }
        std::unique_lock hold(lock);
        for (;;) {
            ready.wait(hold, [&] { return (!stack.empty() && index < width) || (stack.empty() && busy == 0); });
            if (stack.empty()) return;
            Task task = std::move(stack.back());
            stack.pop_back();
            if (walker.stopped_) {  // left unwalked: an empty folder
                if (busy == 0 && stack.empty()) ready.notify_all();
                continue;
            }
            ++busy;
            hold.unlock();
            list(std::move(task), local);
            hold.lock();
            --busy;
            if (busy == 0 && stack.empty()) ready.notify_all();
        }
    }

    void run(Dir* root) {
        {
            std::lock_guard hold(lock);
            stack.push_back({root, nullptr});
            setWidth(decided.threads);
        }
        work(0);
        // No thread is listing: none starts another, and each idle one sees the end.
        for (std::thread& t : helpers) t.join();
    }
};

Node Walker::Frame::node() && {
    std::vector<Node> kept;
    for (Node& child : children) {
        if (child.bytes >= keptChild || child.lock) kept.push_back(std::move(child));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
    if (kept.size() > mostChildren) kept.resize(mostChildren);
    Node n;
    n.name = std::move(name);
    n.path = std::move(path);
    n.bytes = bytes;
    n.files = files;
    n.children = std::move(kept);
    n.isFolder = true;
    n.recentBytes = recent;
    return n;
}

Walker::Walker(Options options) : options_(std::move(options)) {
    for (const std::string& folder : privacyFolders(options_.home)) {
        privacy_.insert(folder);
        privacyNames_.insert(DiskPlaces::lastComponent(folder));
    }
    recentCutoff_ = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count() - 604'800;
    raiseOpenFileLimit();
}

std::optional<Node> Walker::walk(const std::string& path) {
    if (stopped_) return std::nullopt;
    totals_.entries = 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;

    WalkRun run(*this, options_.threads);
    run.rootDevice = st.st_dev;
    Dir* root = run.add(path, nullptr, 0);
    if (privacy_.contains(path) && isLocked(path, options_.home, options_.access)) {
        skipped.push_back(lockedNode(path, Lock::privacy));
        return std::nullopt;
    }
    run.run(root);

    // Files with several links count at the link met first, unless an earlier root had one.
    auto earlier = [](const Met& a, const Met& b) { return placeOf(a.dir, a.ordinal) < placeOf(b.dir, b.ordinal); };
    std::sort(run.linked.begin(), run.linked.end(), [](const Met& a, const Met& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    std::vector<Met> big = std::move(run.single);
    for (std::size_t i = 0; i < run.linked.size();) {
        std::size_t end = i;
        const Met* first = &run.linked[i];
        while (end < run.linked.size() && run.linked[end].device == first->device &&
               run.linked[end].inode == first->inode) {
            if (earlier(run.linked[end], *first)) first = &run.linked[end];
            ++end;
        }
        if (seen_.insert({first->device, first->inode}).second) {
            first->dir->bytes += first->bytes;
            first->dir->files += 1;
            if (first->recent) first->dir->recent += first->bytes;
            if (!first->name.empty()) big.push_back(*first);
        }
        i = end;
    }
    std::sort(big.begin(), big.end(), earlier);
    for (const Met& m : big) {
        BigFile file{pathOf(m.dir) + (pathOf(m.dir).ends_with("/") ? "" : "/") + m.name, m.bytes, std::nullopt};
        if (m.modified) file.modified = Clock::fromSecondsSince1970(static_cast<double>(*m.modified));
        bigFiles.push_back(std::move(file));
    }

    // Folders close children first: the deque holds every parent before its children.
    for (auto it = run.dirs.rbegin(); it != run.dirs.rend(); ++it) {
        Dir& d = *it;
        if (d.state == State::privacy || d.state == State::noAccess) {
            d.node = std::make_unique<Node>(
                lockedNode(pathOf(&d), d.state == State::privacy ? Lock::privacy : Lock::noAccess));
            continue;
        }
        if (d.state == State::failed) continue;
        Frame frame{{}, d.parent ? d.name : path, d.bytes, d.files, d.recent, {}};
        for (Dir* child : d.children) {
            if (child->state == State::walked || child->state == State::waiting) {
                d.bytes += child->bytes;
                d.files += child->files;
                d.recent += child->recent;
            }
            if (child->node) frame.children.push_back(std::move(*child->node));
            child->node.reset();
        }
        frame.bytes = d.bytes;
        frame.files = d.files;
        frame.recent = d.recent;
        if (!d.parent || d.bytes >= keptChild) {
            frame.path = pathOf(&d);
            d.node = std::make_unique<Node>(std::move(frame).node());
        }
    }

    // The folders not entered, in the order a walk in listing order meets them.
    std::vector<const Dir*> pending{root};
    while (!pending.empty()) {
        const Dir* d = pending.back();
        pending.pop_back();
        if (d->state == State::privacy || d->state == State::noAccess) {
            skipped.push_back(lockedNode(pathOf(d), d->state == State::privacy ? Lock::privacy : Lock::noAccess));
        }
        for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) pending.push_back(*it);
    }
    if (root->state != State::walked || !root->node) return std::nullopt;
    return std::move(*root->node);
}

}  // namespace DiskUsage
