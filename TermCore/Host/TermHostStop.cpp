#include "TermCore/Host/TermHostRefresh.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace Term::TermHostRefresh {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The tool's program or the host's beside it (which `tavvan term-host` runs), also after it
// was replaced or removed on disk.
bool isTool(std::string_view path) {
    for (std::string_view program : {"/tavvan", "/tavvan-term-host"})
        if (endsWith(path, program) || endsWith(path, std::string(program) + " (deleted)")) return true;
    return false;
}

// The program a process was started as: its executable, or, where that cannot be read (a
// host is not dumpable, so only root reads its exe link), its argument 0, which the tool's
// `term-host` hands on to the host's program.
bool runsTool(const ProcessReading& reading) {
    if (!reading.path.empty()) return isTool(reading.path);
    const std::string_view zero = reading.argumentZero;
    const std::string_view name = zero.substr(zero.rfind('/') == std::string_view::npos ? 0 : zero.rfind('/') + 1);
    return name == "tavvan" || name == "tavvan-term-host";
}

}  // namespace

std::vector<pid_t> hostProcesses(const ProcessMap& processes, uid_t uid) {
    std::vector<pid_t> found;
    for (const auto& [pid, reading] : processes)
        if (reading.uid == uid && runsTool(reading) && endsWith(reading.arguments, " term-host")) found.push_back(pid);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<pid_t> stopHosts(double timeout) {
    ProcessMap table = ProcessTable::read(2.0);
    struct Signalled {
        pid_t pid;
        std::uint64_t ticks;
    };
    std::vector<pid_t> hosts = hostProcesses(table, ::getuid());
    std::erase(hosts, ::getpid());
    std::vector<Signalled> signalled;
    for (pid_t pid : hosts) {
        std::uint64_t ticks = table.at(pid).startTicks;
        // A host that ended since the table was read is left out; so is a pid reused by
        // another process since.
        if (ProcessSignals::send(pid, ticks, SIGTERM) == ProcessSignals::Outcome::sent) signalled.push_back({pid, ticks});
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    auto anyAlive = [&] {
        return std::any_of(signalled.begin(), signalled.end(), [](const Signalled& s) { return ProcessSignals::alive(s.pid, s.ticks); });
    };
    while (anyAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<pid_t> pids;
    for (const auto& s : signalled) pids.push_back(s.pid);
    return pids;
}

}  // namespace Term::TermHostRefresh
