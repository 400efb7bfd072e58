#include "Platform/ProcFsHeldFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcFs {

bool DescriptorBudget::take(bool statFile) {
    const std::size_t room = statFile ? most_ : most_ - std::min(most_, reserved_.load(std::memory_order_relaxed));
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        if (used >= room) return false;
    } while (!used_.compare_exchange_weak(used, used + 1, std::memory_order_relaxed));
    return true;
}

HeldFile::~HeldFile() {
    if (int fd = fd_.load(std::memory_order_relaxed); fd >= 0) {
        ::close(fd);
        budget_->giveBack();
    }
}

BeneathFiles::Descriptor HeldFile::take() {
    const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0) budget_->giveBack();
    return BeneathFiles::Descriptor(fd);
}

void HeldFile::put(BeneathFiles::Descriptor file) {
    if (!file || !budget_->take(statFile_)) return;
    int empty = -1;
    if (fd_.compare_exchange_strong(empty, file.get(), std::memory_order_acq_rel)) {
        file.release();
    } else {
        budget_->giveBack();  // another read put its own back first; this one closes
    }
}

HeldThreads::~HeldThreads() {
    for (const auto& [tid, file] : files) {
        if (file) budget->giveBack();
    }
}

HeldFiles::HeldFiles(std::size_t most) : budget_(std::make_shared<DescriptorBudget>(most)) {}

std::size_t HeldFiles::shareOfDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
    return static_cast<std::size_t>(limit.rlim_cur / 4);
}

void HeldFiles::reserveDescriptorTable() {
    // Room for the process's own files beside the holder's share.
    constexpr std::size_t ownFiles = 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 1) return;
    const std::size_t allowed = limit.rlim_cur == RLIM_INFINITY ? ownFiles : static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t size = std::min(allowed, shareOfDescriptors() + ownFiles);
    // The kernel sizes the table to hold the highest descriptor in use: one that high,
    // made and closed again, leaves the table grown (it never shrinks).
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    const int highest = ::fcntl(file, F_DUPFD_CLOEXEC, static_cast<int>(size - 1));
    if (highest >= 0) ::close(highest);
    ::close(file);
}

std::optional<Stat> HeldFiles::read(const OpenRoot& root, std::int32_t pid) {
    if (auto held = files_.find(pid); held != files_.end()) {
        if (BeneathFiles::Descriptor file = held->second->stat.take()) {
            if (auto parsed = stat(file)) {
                held->second->stat.put(std::move(file));
                return parsed;
            }
        }
        // Its process has ended; the pid may belong to another one by now.
        files_.erase(held);
    }
    errno = 0;
    BeneathFiles::Descriptor file = root.open(pid, "stat");
    auto parsed = stat(file);
    // A process that has ended leaves no file (ENOENT) or one that reads no more (ESRCH).
    // Any other failure (no descriptor left, say) says nothing of the process, so the
    // root is listed again at the next pass rather than leaving it out until then.
    if (!parsed && errno != ENOENT && errno != ESRCH) listAgain_ = true;
    if (parsed) {
        auto files = std::make_shared<ProcessFiles>(budget_);
        files->stat.put(std::move(file));
        if (files->stat.holding()) files_.emplace(pid, std::move(files));
    }
    return parsed;
}

std::shared_ptr<ProcessFiles> HeldFiles::filesOf(std::int32_t pid) const {
    auto held = files_.find(pid);
    return held == files_.end() ? nullptr : held->second;
}

std::vector<std::int32_t> HeldFiles::pids(const fs::path& root, double now, double relist) {
    // Read before the root is listed: a pid handed out meanwhile shows at the next pass.
    const std::optional<std::int32_t> last = lastPid(root);
    if (!ownNamespace_) {
        // The root's "self" names this process by its pid in the root's namespace.
        std::error_code error;
        ownNamespace_ = fs::read_symlink(root / "self", error).native() == std::to_string(::getpid());
        liveRoot_ = *ownNamespace_ && isProcFileSystem(root);
    }
    const bool known = *ownNamespace_ && !listAgain_ && last && lastPid_ && now - listedAt_ < relist;
    if (known && *last == *lastPid_) return read_;
    // The kernel hands pids out in turn, so every process that appeared since the last
    // pass has one after that pass's last pid, up to this one. When they are few, those
    // are asked for one by one instead of listing the whole root.
    if (known && liveRoot_ && *last > *lastPid_ &&
        static_cast<std::size_t>(*last - *lastPid_) <= std::max<std::size_t>(64, read_.size() / 2)) {
        if (auto added = processesAmong(*lastPid_ + 1, *last)) {
            std::vector<std::int32_t> pids = read_;
            const auto middle = static_cast<std::ptrdiff_t>(pids.size());
            pids.insert(pids.end(), added->begin(), added->end());
            std::inplace_merge(pids.begin(), pids.begin() + middle, pids.end());
            pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
            lastPid_ = last;
            return pids;
        }
    }
    std::vector<std::int32_t> listed = ProcFs::pids(root);
    std::sort(listed.begin(), listed.end());
    lastPid_ = last;
    listedAt_ = now;
    listAgain_ = false;
    return listed;
}

std::optional<std::vector<std::int32_t>> HeldFiles::processesAmong(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> found;
    for (std::int32_t id = first; id <= last; ++id) {
        // A process answers with a descriptor of its own; an id that names nothing (any
        // more) with ESRCH, a thread of a process with ENOENT (EINVAL before Linux 6.9).
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
        if (fd >= 0) {
            ::close(fd);
            found.push_back(id);
        } else if (errno != ESRCH && errno != ENOENT && errno != EINVAL) {
            return std::nullopt;
        }
    }
    return found;
}

void HeldFiles::reserveForPass(const std::vector<std::int32_t>& pids) {
    std::size_t unheld = 0;
    for (std::int32_t pid : pids) unheld += files_.count(pid) == 0 ? 1 : 0;
    budget_->reserve(unheld);
}

void HeldFiles::keepOnly(const std::vector<std::int32_t>& read) {
    for (auto it = files_.begin(); it != files_.end();) {
        it = std::binary_search(read.begin(), read.end(), it->first) ? std::next(it) : files_.erase(it);
    }
    read_ = read;
    // Every process read keeps a stat file held once there is room: its other files give
    // way to that.
    budget_->reserve(read.size() - std::min(read.size(), files_.size()));
}

}  // namespace ProcFs
