#include "VantorCore/Readings/ListeningPorts.hpp"

#include "Platform/ListeningSockets.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcSockets.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace ListeningPorts {

namespace {

// Characters (code points) of valid UTF-8 text.
std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string firstCharacters(const std::string& text, std::size_t limit) {
    std::size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (n == limit) return text.substr(0, i);
        ++n;
    }
    return text;
}

// The last component of a path, trailing slashes ignored ("a/b/" gives "b", "/" stays).
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::optional<std::uint64_t> startTicks(std::int32_t pid, const std::filesystem::path& root) {
    auto s = ProcFs::stat(root, pid);
    if (!s) return std::nullopt;
    return s->startTicks;
}

// The processes of `ownUid` under `procRoot` that hold one of the `listening` sockets: a
// process holds one when a link under its fd/ names "socket:[<inode>]". Only processes
// whose real uid is the caller's are looked at. The name is the kernel's command name of
// stat; path and arguments come from the exe link and cmdline, as for the process table.
std::vector<Raw> holders(const std::filesystem::path& procRoot, std::uint32_t ownUid,
                         const std::vector<ProcSockets::ListeningSocket>& sockets) {
    std::vector<Raw> out;
    std::unordered_map<std::uint64_t, ProcSockets::ListeningSocket> listening;
    for (const auto& s : sockets) listening.emplace(s.inode, s);
    if (listening.empty()) return out;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        auto status = ProcFs::status(procRoot, pid);
        if (!status || status->realUid != ownUid) continue;
        std::vector<const ProcSockets::ListeningSocket*> held;
        for (std::uint64_t inode : ProcFs::socketInodes(procRoot, pid)) {
            auto it = listening.find(inode);
            if (it != listening.end() && it->second.port != 0) held.push_back(&it->second);
        }
        if (held.empty()) continue;
        auto stat = ProcFs::stat(procRoot, pid);
        std::string name = stat ? Utf8::repaired(stat->comm) : std::string();
        ProcessTable::ArgumentArea area = ProcessTable::readArgumentArea(procRoot, pid);
        for (const auto* s : held) out.push_back(Raw{s->port, pid, name, area.path, area.arguments, s->localOnly()});
    }
    return out;
}

}  // namespace

// Linux: the listening sockets of a proc tree are the LISTEN rows of its net/tcp and
// net/tcp6.
std::vector<Raw> scan(const std::filesystem::path& procRoot, std::uint32_t ownUid) {
    return holders(procRoot, ownUid, ProcSockets::listeningTcp(procRoot));
}

// This machine's listening sockets come from the kernel's socket diagnostics, which list
// the listeners alone however many connections the machine holds.
std::vector<Raw> scan() {
    return holders(ProcFs::defaultRoot, static_cast<std::uint32_t>(::getuid()), ListeningSockets::tcp(ProcFs::defaultRoot));
}

std::string detail(const std::string& arguments) {
    std::vector<std::string_view> pieces = TextFile::words(arguments, " ");
    if (pieces.size() <= 1) return "";
    std::vector<std::string> words;
    bool module = false;
    for (size_t k = 1; k < pieces.size() && words.size() < 2; ++k) {
        std::string piece(pieces[k]);
        if (piece == "-m") {
            module = true;
            continue;
        }
        if (piece[0] == '-') {
            if (words.empty()) continue;
            break;
        }
        bool folders = piece.find('/') != std::string::npos;
        words.push_back(folders && !module ? lastComponent(piece) : piece);
        module = false;
    }
    if (words.size() == 2) {
        const std::string& second = words[1];
        bool numeric = std::any_of(second.begin(), second.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (characters(second) >= 15 || numeric) words.pop_back();
    }
    std::string joined;
    for (size_t k = 0; k < words.size(); ++k) {
        if (k > 0) joined += ' ';
        joined += words[k];
    }
    return firstCharacters(joined, 40);
}

std::vector<ListeningPort> shown(const std::vector<Raw>& raw) {
    static constexpr std::string_view systemFolders[] = {"/System/", "/usr/libexec/", "/usr/sbin/", "/Library/", "/sbin/"};
    std::vector<ListeningPort> out;
    std::set<std::pair<int, std::int32_t>> seen;
    for (const Raw& r : raw) {
        if (r.port < 1024 || r.path.empty()) continue;
        bool inApp = r.path.find(".app/") != std::string::npos;
        if (inApp && r.path.find(".framework/") == std::string::npos) continue;
        if (std::any_of(std::begin(systemFolders), std::end(systemFolders), [&](std::string_view f) { return startsWith(r.path, f); })) continue;
        if (!seen.emplace(r.port, r.pid).second) continue;
        out.push_back(ListeningPort{r.port, r.pid, r.name, detail(r.arguments), r.localOnly});
    }
    std::stable_sort(out.begin(), out.end(), [](const ListeningPort& a, const ListeningPort& b) {
        return a.port != b.port ? a.port < b.port : a.pid < b.pid;
    });
    return out;
}

std::optional<std::vector<ListeningPort>> read(double deadline) { return read(deadline, Scan([] { return scan(); })); }

std::optional<std::vector<ListeningPort>> read(double deadline, Scan scanner) {
    struct Box {
        std::mutex lock;
        std::condition_variable finished;
        std::optional<std::vector<Raw>> result;
    };
    auto box = std::make_shared<Box>();
    try {
        std::thread([box, scanner = std::move(scanner)] {
            std::vector<Raw> found;
            try {
                found = scanner();
            } catch (...) {
                // A scan that fails finds nothing.
            }
            std::lock_guard<std::mutex> held(box->lock);
            box->result = std::move(found);
            box->finished.notify_all();
        }).detach();
    } catch (...) {
        return std::nullopt;  // no thread could be started: the scan did not finish
    }
    double limit = std::isfinite(deadline) ? std::clamp(deadline, 0.0, 86400.0) : (deadline > 0 ? 86400.0 : 0.0);
    std::unique_lock<std::mutex> held(box->lock);
    if (!box->finished.wait_for(held, std::chrono::duration<double>(limit), [&] { return box->result.has_value(); })) {
        return std::nullopt;
    }
    return shown(*box->result);
}

namespace {

// Scans with `scanner` and signals the port's process when it still listens there.
bool stopAfter(const ListeningPort& port, const std::filesystem::path& procRoot, const Scan& scanner) {
    if (port.pid <= 1 || port.pid == ::getpid()) return false;
    // The pidfd is opened before the scan: should the process exit and its pid be reused
    // after that, the signal goes to the exited process and fails, never to the newcomer.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, port.pid, 0));
    bool usePidfd = pidfd >= 0;
    if (!usePidfd && errno != ENOSYS) return false;  // gone, or not ours to open
    std::optional<std::uint64_t> ticks = usePidfd ? std::nullopt : startTicks(port.pid, procRoot);
    auto list = shown(scanner());
    bool listening = std::any_of(list.begin(), list.end(), [&](const ListeningPort& p) { return p.pid == port.pid && p.port == port.port; });
    bool delivered = false;
    if (listening) {
        if (usePidfd) {
            delivered = ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0;
        } else if (ticks && startTicks(port.pid, procRoot) == ticks) {
            // Without pidfds: the same start ticks before and after the scan.
            delivered = ::kill(port.pid, SIGTERM) == 0;
        }
    }
    if (usePidfd) ::close(pidfd);
    return delivered;
}

}  // namespace

bool stop(const ListeningPort& port) { return stopAfter(port, ProcFs::defaultRoot, [] { return scan(); }); }

bool stop(const ListeningPort& port, const std::filesystem::path& procRoot) {
    return stopAfter(port, procRoot, [&] { return scan(procRoot, static_cast<std::uint32_t>(::getuid())); });
}

}  // namespace ListeningPorts
