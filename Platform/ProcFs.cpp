#include "Platform/ProcFs.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcFsHeldFiles.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <linux/magic.h>
#include <span>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace ProcFs {

namespace {

// "<root>/<pid>" and "<root>/<pid>/<name>" as plain text: these paths are made for every
// process on every pass, and a path object would be split into its components each time.
// They are made in a buffer of the caller's, so no memory is taken for them either.
class ProcessPath {
public:
    ProcessPath(const fs::path& root, std::int32_t pid, const char* name = nullptr) : ProcessPath(&root, pid, name) {}
    // "<pid>/<name>", relative to the root.
    ProcessPath(std::int32_t pid, const char* name) : ProcessPath(nullptr, pid, name) {}

    // Empty when the path does not fit.
    const char* c_str() const { return fits_ ? text_ : ""; }

private:
    ProcessPath(const fs::path* root, std::int32_t pid, const char* name) {
        const std::string_view folder = root ? std::string_view(root->native()) : std::string_view();
        char digits[16];
        auto [digitsEnd, ec] = std::to_chars(digits, digits + sizeof digits, pid);
        const size_t nameSize = name ? std::strlen(name) + 1 : 0;
        const size_t size = folder.size() + 1 + static_cast<size_t>(digitsEnd - digits) + nameSize;
        // A path too long for the buffer could not be opened either; it names nothing.
        if (ec != std::errc() || size >= sizeof text_) return;
        char* at = std::copy(folder.begin(), folder.end(), text_);
        if (root && (folder.empty() || folder.back() != '/')) *at++ = '/';
        at = std::copy(digits, digitsEnd, at);
        if (name) {
            *at++ = '/';
            at = std::copy(name, name + nameSize - 1, at);
        }
        *at = '\0';
        fits_ = true;
    }

    char text_[PATH_MAX];
    bool fits_ = false;
};

// The whole of an open record file (stat, status, io), read from its start. The kernel
// makes such a file in one piece when it is read from the start, and a read with room to
// spare hands all of it over, so a short read is its end and no further read is made to
// learn that. The text goes to `buffer` when it fits there, else to `spill`; the answer
// points into the one used.
std::optional<std::string_view> readWhole(int fd, std::span<char> buffer, std::string& spill) {
    auto readAt = [fd](char* into, size_t size, off_t offset) {
        ssize_t n;
        do n = ::pread(fd, into, size, offset);
        while (n < 0 && errno == EINTR);
        return n;
    };
    ssize_t n = readAt(buffer.data(), buffer.size(), 0);
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buffer.size()) return std::string_view(buffer.data(), static_cast<size_t>(n));
    // The buffer is full: the rest follows in the spill.
    spill.assign(buffer.data(), buffer.size());
    char more[4096];
    for (;;) {
        n = readAt(more, sizeof more, static_cast<off_t>(spill.size()));
        if (n < 0) return std::nullopt;
        spill.append(more, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < sizeof more) return std::string_view(spill);
    }
}

// A record file opened read-only; closed with the answer.
BeneathFiles::Descriptor openRecord(const char* file) { return BeneathFiles::Descriptor(::open(file, O_RDONLY | O_CLOEXEC)); }

// An open record file parsed by `parse(text)` straight from a buffer on the stack.
template <class Parse> auto parseOpen(const BeneathFiles::Descriptor& fd, Parse parse) -> decltype(parse(std::string_view())) {
    if (!fd) return std::nullopt;
    char buffer[4096];
    std::string spill;
    auto text = readWhole(fd.get(), buffer, spill);
    if (!text) return std::nullopt;
    return parse(*text);
}

// A record file parsed by `parse(text)`: where `held` holds it open when it does, else
// opened (and then offered to `held`).
template <class Parse>
auto parseRecord(const char* file, Parse parse, HeldFile* held = nullptr) -> decltype(parse(std::string_view())) {
    if (held) {
        if (BeneathFiles::Descriptor fd = held->take()) {
            if (auto parsed = parseOpen(fd, parse)) {
                held->put(std::move(fd));
                return parsed;
            }
        }
    }
    BeneathFiles::Descriptor fd = openRecord(file);
    auto parsed = parseOpen(fd, parse);
    if (parsed && held) held->put(std::move(fd));
    return parsed;
}

// The stat of a process from its open stat file, with the file's owner when asked.
std::optional<Stat> statOf(const BeneathFiles::Descriptor& file, bool withOwner) {
    if (!file) return std::nullopt;
    std::optional<std::uint32_t> owner;
    if (withOwner) {
        struct stat st {};
        if (::fstat(file.get(), &st) != 0) return std::nullopt;
        owner = st.st_uid;
    }
    // A stat line is a few hundred bytes; a kernel thread's long name makes it longer.
    char buffer[1024];
    std::string spill;
    auto text = readWhole(file.get(), buffer, spill);
    if (!text) return std::nullopt;
    auto parsed = parseStat(*text);
    if (parsed) parsed->fileOwner = owner;
    return parsed;
}

// Puts the first `count` words of `text` (split at blanks as TextFile::words does) into
// `out` and answers how many there were, at most `count`. Stat lines are split on every
// pass for every process, so no list is made for them.
size_t firstWords(std::string_view text, std::string_view* out, size_t count) {
    size_t found = 0, i = 0;
    while (found < count) {
        size_t start = text.find_first_not_of(TextFile::separators, i);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(TextFile::separators, start);
        if (end == std::string_view::npos) end = text.size();
        out[found++] = text.substr(start, end - start);
        i = end;
    }
    return found;
}

// "Name:   1234 kB" -> 1234 * 1024; the unit is optional.
std::optional<std::uint64_t> kilobytes(std::string_view rest) {
    auto parts = TextFile::words(rest);
    if (parts.empty()) return std::nullopt;
    auto value = TextFile::wholeNumber<std::uint64_t>(parts[0]);
    if (!value) return std::nullopt;
    if (parts.size() > 1 && parts[1] == "kB") {
        if (*value > UINT64_MAX / 1024) return std::nullopt;
        return *value * 1024;
    }
    return value;
}

// Calls `each(name, rest)` for every "Name: rest" line.
template <class F> void forEachLine(std::string_view text, F each) {
    for (std::string_view line : TextFile::lines(text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        each(line.substr(0, colon), line.substr(colon + 1));
    }
}

std::optional<std::string> readLink(const char* link) {
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink(link, buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

// Calls `each(number)` for every numeric entry of a folder, in directory order.
template <class F> bool forEachNumber(const fs::path& folder, F each) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name[0] < '0' || name[0] > '9') continue;
        if (auto n = TextFile::wholeNumber<std::int32_t>(name)) each(*n);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::vector<std::int32_t> pids(const fs::path& root) {
    std::vector<std::int32_t> out;
    forEachNumber(root, [&](std::int32_t pid) {
        if (pid > 0) out.push_back(pid);
    });
    return out;
}

std::optional<Stat> parseStat(std::string_view text) {
    // "pid (comm) state ppid ...": the command name may itself hold ") (", so the fixed
    // fields are counted from the last ')'.
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat s;
    std::string_view head[2];
    if (firstWords(text.substr(0, open), head, 2) != 1) return std::nullopt;
    auto pid = TextFile::wholeNumber<std::int32_t>(head[0]);
    if (!pid) return std::nullopt;
    s.pid = *pid;
    s.comm = std::string(text.substr(open + 1, close - open - 1));
    std::string_view f[20];
    // f[0] is field 3 (state), so field n is f[n - 3].
    if (firstWords(text.substr(close + 1), f, 20) < 20 || f[0].size() != 1) return std::nullopt;
    s.state = f[0][0];
    auto ppid = TextFile::wholeNumber<std::int32_t>(f[1]);     // field 4
    auto pgrp = TextFile::wholeNumber<std::int32_t>(f[2]);     // field 5
    auto tpgid = TextFile::wholeNumber<std::int32_t>(f[5]);    // field 8
    auto flags = TextFile::wholeNumber<std::uint64_t>(f[6]);   // field 9
    auto utime = TextFile::wholeNumber<std::uint64_t>(f[11]);  // field 14
    auto stime = TextFile::wholeNumber<std::uint64_t>(f[12]);  // field 15
    auto cutime = TextFile::wholeNumber<std::uint64_t>(f[13]); // field 16
    auto cstime = TextFile::wholeNumber<std::uint64_t>(f[14]); // field 17
    auto threads = TextFile::wholeNumber<std::int64_t>(f[17]);  // field 20
    auto start = TextFile::wholeNumber<std::uint64_t>(f[19]);  // field 22
    if (!ppid || !flags || !utime || !stime || !start) return std::nullopt;
    s.threads = threads.value_or(0);
    s.ppid = *ppid;
    s.pgrp = pgrp.value_or(0);
    s.tpgid = tpgid.value_or(-1);
    s.flags = *flags;
    s.utimeTicks = *utime;
    s.stimeTicks = *stime;
    s.cutimeTicks = cutime.value_or(0);
    s.cstimeTicks = cstime.value_or(0);
    s.startTicks = *start;
    return s;
}

std::optional<Stat> stat(const fs::path& root, std::int32_t pid, bool withOwner) {
    return statOf(openRecord(ProcessPath(root, pid, "stat").c_str()), withOwner);
}

OpenRoot::OpenRoot(const fs::path& root)
    : path_(root), folder_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

BeneathFiles::Descriptor OpenRoot::open(std::int32_t pid, const char* name) const {
    if (!folder_) return openRecord(ProcessPath(path_, pid, name).c_str());
    return BeneathFiles::Descriptor(::openat(folder_.get(), ProcessPath(pid, name).c_str(), O_RDONLY | O_CLOEXEC));
}

std::optional<Stat> stat(const OpenRoot& root, std::int32_t pid, bool withOwner) {
    return statOf(root.open(pid, "stat"), withOwner);
}

std::optional<Stat> stat(const BeneathFiles::Descriptor& file) { return statOf(file, false); }

std::optional<std::int32_t> lastPid(const fs::path& root) {
    return parseRecord((root / "loadavg").c_str(), [](std::string_view text) -> std::optional<std::int32_t> {
        // "0.20 0.18 0.12 1/80 11206"
        std::string_view fields[5];
        if (firstWords(text, fields, 5) < 5) return std::nullopt;
        return TextFile::wholeNumber<std::int32_t>(fields[4]);
    });
}

bool isProcFileSystem(const fs::path& root) {
    struct statfs fsInfo {};
    return ::statfs(root.c_str(), &fsInfo) == 0 && fsInfo.f_type == PROC_SUPER_MAGIC;
}

bool pidOneIsMachinesInit(const fs::path& root) {
    // The kernel's fixed inode number of the first pid namespace (PROC_PID_INIT_INO).
    constexpr std::string_view first = "pid:[4026531836]";
    char link[64];
    const ssize_t n = ::readlink((root / "self/ns/pid").c_str(), link, sizeof link);
    return n <= 0 || std::string_view(link, static_cast<std::size_t>(n)) == first;
}

std::optional<std::uint32_t> folderOwner(const fs::path& root, std::int32_t pid) {
    struct stat st {};
    if (::stat(ProcessPath(root, pid).c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(st.st_uid);
}

std::optional<Status> parseStatus(std::string_view text) {
    Status s;
    bool any = false;
    forEachLine(text, [&](std::string_view name, std::string_view rest) {
        if (name == "Uid") {
            auto parts = TextFile::words(rest);  // real, effective, saved, file system
            if (!parts.empty()) s.realUid = TextFile::wholeNumber<std::uint32_t>(parts[0]);
            if (parts.size() > 1) s.effectiveUid = TextFile::wholeNumber<std::uint32_t>(parts[1]);
        } else if (name == "VmRSS") {
            s.vmRss = kilobytes(rest);
        } else if (name == "RssAnon") {
            s.rssAnon = kilobytes(rest);
        } else if (name == "RssShmem") {
            s.rssShmem = kilobytes(rest);
        } else if (name == "VmSwap") {
            s.vmSwap = kilobytes(rest);
        } else if (name == "NSpid") {
            s.pidNamespaces = TextFile::words(rest).size();
        } else if (name == "Threads") {
            auto parts = TextFile::words(rest);
            if (!parts.empty()) s.threads = TextFile::wholeNumber<std::int64_t>(parts[0]);
        } else {
            return;
        }
        any = true;
    });
    if (!any) return std::nullopt;
    return s;
}

std::optional<Status> status(const fs::path& root, std::int32_t pid) { return status(root, pid, nullptr); }

std::optional<Status> status(const fs::path& root, std::int32_t pid, HeldFile* held) {
    return parseRecord(ProcessPath(root, pid, "status").c_str(), parseStatus, held);
}

std::optional<std::string> executable(const fs::path& root, std::int32_t pid) {
    auto target = readLink(ProcessPath(root, pid, "exe").c_str());
    if (!target) return std::nullopt;
    // A replaced or removed executable reads as "<path> (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (target->size() >= deleted.size() && target->compare(target->size() - deleted.size(), deleted.size(), deleted) == 0) {
        target->resize(target->size() - deleted.size());
    }
    return target;
}

std::vector<std::string> splitCommandLine(std::string_view bytes) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        out.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::vector<std::string>> commandLine(const fs::path& root, std::int32_t pid) {
    auto bytes = Files::read(ProcessPath(root, pid, "cmdline").c_str());
    if (!bytes) return std::nullopt;
    return splitCommandLine(*bytes);
}

std::optional<Io> io(const fs::path& root, std::int32_t pid) { return io(root, pid, nullptr); }

std::optional<Io> io(const fs::path& root, std::int32_t pid, HeldFile* held) {
    return parseRecord(ProcessPath(root, pid, "io").c_str(), [](std::string_view text) -> std::optional<Io> {
        std::optional<std::uint64_t> read, write;
        forEachLine(text, [&](std::string_view name, std::string_view rest) {
            auto parts = TextFile::words(rest);
            if (parts.empty()) return;
            if (name == "read_bytes") read = TextFile::wholeNumber<std::uint64_t>(parts[0]);
            if (name == "write_bytes") write = TextFile::wholeNumber<std::uint64_t>(parts[0]);
        });
        if (!read || !write) return std::nullopt;
        return Io{*read, *write};
    }, held);
}

std::optional<int> runningThreads(const fs::path& root, std::int32_t pid, const Stat& own, std::optional<std::int64_t> threadCount) {
    return runningThreads(root, pid, own, threadCount, nullptr);
}

std::optional<int> runningThreads(const fs::path& root, std::int32_t pid, const Stat& own, std::optional<std::int64_t> threadCount,
                                  HeldThreads* held) {
    if (threadCount && *threadCount == 1) return own.state == 'R' ? 1 : 0;
    std::unique_lock<std::mutex> ours;
    if (held) ours = std::unique_lock<std::mutex>(held->inUse, std::try_to_lock);
    if (!ours) held = nullptr;
    // The task folder as it stands open, else opened now; listed from its start.
    BeneathFiles::Descriptor folder = held ? held->folder.take() : BeneathFiles::Descriptor();
    if (!folder || ::lseek(folder.get(), 0, SEEK_SET) != 0) {
        folder = BeneathFiles::Descriptor(::open(ProcessPath(root, pid, "task").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    std::vector<std::pair<std::int32_t, BeneathFiles::Descriptor>> before, kept;
    if (held) before = std::move(held->files);
    // Every held file taken out is no longer counted in the budget; those kept count again.
    auto takeHeld = [&](std::int32_t tid) {
        auto it = std::lower_bound(before.begin(), before.end(), tid, [](const auto& entry, std::int32_t t) { return entry.first < t; });
        if (it == before.end() || it->first != tid || !it->second) return BeneathFiles::Descriptor();
        held->budget->giveBack();
        return std::move(it->second);
    };
    int running = 0;
    bool any = false, listed = static_cast<bool>(folder);
    char entries[8192];
    for (long n; listed && (n = ::getdents64(folder.get(), entries, sizeof entries)) > 0;) {
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            std::string_view name = entry->d_name;
            auto tid = name.empty() || name[0] < '0' || name[0] > '9' ? std::nullopt : TextFile::wholeNumber<std::int32_t>(name);
            if (!tid) continue;
            // A held file that reads no more belonged to a thread that has ended; the id
            // may name another thread by now, whose file is opened.
            BeneathFiles::Descriptor file = held ? takeHeld(*tid) : BeneathFiles::Descriptor();
            std::optional<Stat> s = parseOpen(file, parseStat);
            if (!s) {
                char relative[NAME_MAX + sizeof "/stat"];
                *std::copy(name.begin(), name.end(), relative) = '\0';
                std::strcat(relative, "/stat");
                file = BeneathFiles::Descriptor(::openat(folder.get(), relative, O_RDONLY | O_CLOEXEC));
                s = parseOpen(file, parseStat);
            }
            // Absent when the thread ended meanwhile.
            if (!s) continue;
            any = true;
            if (s->state == 'R') ++running;
            if (held && held->budget->take(false)) kept.emplace_back(*tid, std::move(file));
        }
    }
    if (held) {
        for (const auto& [tid, file] : before) {
            if (file) held->budget->giveBack();
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        held->files = std::move(kept);
        if (listed) held->folder.put(std::move(folder));
    }
    if (!listed || !any) return std::nullopt;
    return running;
}

std::optional<std::uint64_t> privateBytes(const Status& status) {
    if (!status.rssAnon) return std::nullopt;
    const std::uint64_t swap = status.vmSwap.value_or(0);
    return *status.rssAnon > UINT64_MAX - swap ? UINT64_MAX : *status.rssAnon + swap;
}

std::optional<std::uint64_t> privateBytes(const fs::path& root, std::int32_t pid) { return privateBytes(root, pid, nullptr); }

std::optional<std::uint64_t> privateBytes(const fs::path& root, std::int32_t pid, HeldFile* held) {
    auto s = status(root, pid, held);
    if (!s) return std::nullopt;
    return privateBytes(*s);
}

std::optional<std::uint64_t> bootTime(const fs::path& root) {
    auto text = Files::read(root / "stat");
    if (!text) return std::nullopt;
    std::optional<std::uint64_t> out;
    for (std::string_view line : TextFile::lines(*text)) {
        // Only the btime line is split: the interrupt counts before it can run to thousands
        // of numbers, and every process read looks the boot time up.
        if (!line.starts_with("btime")) continue;
        auto parts = TextFile::words(line);
        if (parts.size() >= 2 && parts[0] == "btime") {
            out = TextFile::wholeNumber<std::uint64_t>(parts[1]);
            break;
        }
    }
    return out;
}

std::uint64_t ticksPerSecond() {
    static const std::uint64_t ticks = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? static_cast<std::uint64_t>(t) : std::uint64_t{100};
    }();
    return ticks;
}

std::uint64_t nanosFromTicks(std::uint64_t ticks) {
    const std::uint64_t perSecond = ticksPerSecond();
    return ticks / perSecond * 1'000'000'000ULL + ticks % perSecond * 1'000'000'000ULL / perSecond;
}

std::vector<std::uint64_t> socketInodes(const fs::path& root, std::int32_t pid) {
    fs::path folder = root / std::to_string(pid) / "fd";
    std::vector<std::int32_t> fds;
    forEachNumber(folder, [&](std::int32_t fd) { fds.push_back(fd); });
    std::sort(fds.begin(), fds.end());
    std::vector<std::uint64_t> out;
    constexpr std::string_view prefix = "socket:[";
    for (std::int32_t fd : fds) {
        auto target = readLink((folder / std::to_string(fd)).c_str());
        if (!target || target->size() <= prefix.size() + 1 || target->compare(0, prefix.size(), prefix) != 0 || target->back() != ']') continue;
        std::string_view digits(target->data() + prefix.size(), target->size() - prefix.size() - 1);
        if (auto inode = TextFile::wholeNumber<std::uint64_t>(digits)) out.push_back(*inode);
    }
    return out;
}

}  // namespace ProcFs
