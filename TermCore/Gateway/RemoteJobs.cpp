#include "TermCore/Gateway/RemoteJobs.hpp"

#include "Platform/JobShell.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/UserScope.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "TermCore/Gateway/OutputRing.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Term {

namespace {

// Seconds between two dates.
double secondsBetween(Date a, Date b) { return std::chrono::duration<double>(b - a).count(); }

// Writes `bytes` to the non-blocking `fd`, waiting at most `seconds` for room; SIGPIPE is held
// back for this thread, so a closed reader shows as a failed write. False when not all went.
bool writeAll(int fd, std::string_view bytes, double seconds) {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0 && !(p.revents & POLLERR)) continue;
        }
        ok = false;
        break;
    }
    // A SIGPIPE raised here is taken before the mask goes back.
    timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

}  // namespace

struct RemoteJobs::Job {
    std::string id;
    std::string grant;
    std::string command;
    std::string cwd;
    Date started;
    pid_t pid = 0;
    std::uint64_t startTicks = 0;
    int input = -1;  // the command's standard input; closed once it ended
    OutputRing out{keptBytes};
    std::optional<Date> ended;
    std::optional<std::int32_t> exitCode;
    bool eof = false;
    std::optional<std::string> stoppedBy;
    std::optional<std::string> leaf;  // the job's own cgroup
    std::thread reader;  // reads the output until its end
    std::thread waiter;  // reaps the process
};

RemoteJobs::RemoteJobs(std::string keeper)
    : RemoteJobs(
          std::move(keeper),
          [](pid_t pid, const std::string& job) -> std::optional<std::string> {
              const std::string unit = "tavrin-kelvane-job-" + std::to_string(::getpid()) + "-" + job + ".scope";
              try {
                  return UserScope::start(ProgramPath::find("busctl"), unit, pid, Cgroups::Roots{});
              } catch (const Cgroups::CgroupError&) {
                  return std::nullopt;  // no service manager that delegates: the tree and group still reach it
              }
          },
          Cgroups::Roots{}) {}

RemoteJobs::RemoteJobs(std::string keeper, Leaf leaf, Cgroups::Roots roots)
    : keeper_(std::move(keeper)), leaf_(std::move(leaf)), roots_(std::move(roots)) {}

RemoteJobs::~RemoteJobs() {
    // The threads of running jobs hold what they use; they end with their commands.
    std::lock_guard lock(mutex_);
    for (auto& [id, job] : jobs_) {
        if (job->reader.joinable()) job->reader.detach();
        if (job->waiter.joinable()) job->waiter.detach();
    }
}

std::string RemoteJobs::shell() { return JobShell::path(); }

void RemoteJobs::forgetOld() {
    const Date now = Clock::now();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const std::shared_ptr<Job>& job = it->second;
        if (job->ended && job->eof && secondsBetween(*job->ended, now) > forgetSeconds) {
            if (job->reader.joinable()) job->reader.join();
            if (job->waiter.joinable()) job->waiter.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<RemoteJobs::Job> RemoteJobs::find(const std::string& id, const std::string& grant) {
    auto it = jobs_.find(id);
    if (it == jobs_.end() || it->second->grant != grant) return nullptr;
    return it->second;
}

RemoteJobs::Snapshot RemoteJobs::start(const std::string& command, const std::string& cwd, const std::string& grant,
                                       double wait, const std::map<std::string, std::string>& environment) {
    auto job = std::make_shared<Job>();
    {
        std::lock_guard lock(mutex_);
        forgetOld();
        const auto running = std::count_if(jobs_.begin(), jobs_.end(),
                                           [&](const auto& j) { return j.second->grant == grant && !j.second->ended; });
        if (static_cast<std::size_t>(running) >= runningPerGrant)
            throw Failure("Too many commands of this connection still run (command_list shows them).");
        job->id = "j" + std::to_string(next_++);
    }
    job->grant = grant;
    job->command = command;
    job->cwd = cwd;
    job->started = Clock::now();

    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    merged["TAVRIN_VANTOR_REMOTE"] = "1";
    merged["TERM"] = "dumb";
    merged["NO_COLOR"] = "1";
    for (const auto& [name, value] : environment) merged[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);

    int outputPipe[2], input[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw Failure(std::string("Could not start the command: ") + std::strerror(errno));
    if (::pipe2(input, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);
        throw Failure(std::string("Could not start the command: ") + std::strerror(error));
    }
    ProcessSpawn::Request request;
    request.executable = keeper_;
    request.arguments = {"keep", "--grace", std::to_string(static_cast<int>(stopGrace)), "--", shell(), "-lc", command};
    request.environment = &entries;
    request.workingFolder = cwd;
    request.input = input[0];
    request.output = outputPipe[1];
    request.errors = outputPipe[1];
    request.detach = ProcessSpawn::Detach::processGroup;
    const pid_t pid = ProcessSpawn::start(request);
    const int error = errno;
    ::close(outputPipe[1]);
    ::close(input[0]);
    if (pid <= 0) {
        ::close(outputPipe[0]);
        ::close(input[1]);
        throw Failure(std::string("Could not start the command: ") + std::strerror(error));
    }
    ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
    job->pid = pid;
    job->startTicks = ProcessSignals::startTicks(pid).value_or(0);
    job->input = input[1];
    if (leaf_) job->leaf = leaf_(pid, job->id);

    const int readEnd = outputPipe[0];
    {
        std::lock_guard lock(mutex_);
        jobs_[job->id] = job;
        job->reader = std::thread([sync = sync_, raw = job, readEnd] {
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                std::lock_guard held(sync->mutex);
                if (n <= 0) {
                    raw->eof = true;
                    sync->changed.notify_all();
                    break;
                }
                raw->out.append(std::string_view(buffer, static_cast<std::size_t>(n)));
                sync->changed.notify_all();
            }
            ::close(readEnd);
        });
        job->waiter = std::thread([sync = sync_, raw = std::weak_ptr<Job>(job), pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard held(sync->mutex);
            std::shared_ptr<Job> job = raw.lock();
            if (!job) return;
            job->ended = Clock::now();
            job->exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            if (job->input >= 0) ::close(job->input);
            job->input = -1;
            sync->changed.notify_all();
        });
    }
    return output(job->id, grant, std::nullopt, wait);
}

RemoteJobs::Snapshot RemoteJobs::output(const std::string& id, const std::string& grant,
                                        std::optional<std::int64_t> from, double wait) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::isfinite(wait) && wait > 0 ? wait : 0);
    std::unique_lock lock(mutex_);
    std::shared_ptr<Job> job = find(id, grant);
    if (!job) throw Failure("No job " + id + " of this connection (command_list shows them).");
    changed_.wait_until(lock, deadline, [&] {
        if (job->ended) return true;
        return from && static_cast<std::int64_t>(job->out.total()) > *from;
    });
    if (job->ended)
        changed_.wait_for(lock, std::chrono::milliseconds(500), [&] { return job->eof; });

    const std::uint64_t asked = from && *from > 0 ? static_cast<std::uint64_t>(*from) : 0;
    const std::uint64_t pageStart = std::min(std::max(asked, job->out.dropped()), job->out.total());
    const std::string bytes = job->out.read(pageStart, pageBytes + 1);
    const bool cut = bytes.size() > pageBytes;
    const std::string page = cut ? bytes.substr(0, pageBytes) : bytes;
    Snapshot s;
    s.id = job->id;
    s.running = !job->ended;
    s.exitCode = job->exitCode;
    s.seconds = static_cast<std::int64_t>(secondsBetween(job->started, job->ended.value_or(Clock::now())));
    if (asked < pageStart)
        s.text = "[" + std::to_string(pageStart - asked) + " earlier bytes were dropped: the job keeps its last 1 MB]\n";
    s.text += Utf8::repaired(page);
    s.from = static_cast<std::int64_t>(pageStart);
    s.to = static_cast<std::int64_t>(pageStart + page.size());
    if (cut) s.text += "\n[more output: command_output with from " + std::to_string(s.to) + "]";
    s.total = static_cast<std::int64_t>(job->out.total());
    return s;
}

void RemoteJobs::input(const std::string& id, const std::string& grant, const std::string& text, bool newline) {
    int fd = -1;
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(mutex_);
        job = find(id, grant);
        if (!job) throw Failure("No job " + id + " of this connection.");
        if (job->ended) throw Failure("Job " + id + " has ended.");
        // A copy: the job's own may be closed by its end while this one writes.
        fd = ::fcntl(job->input, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0) throw Failure("Job " + id + " does not read its input any more.");
    const bool written = writeAll(fd, newline ? text + "\n" : text, inputSeconds);
    ::close(fd);
    if (!written) throw Failure("Job " + id + " does not read its input any more.");
}

std::string RemoteJobs::stop(const std::string& id, const std::string& grant, bool force) {
    pid_t pid = 0;
    std::uint64_t ticks = 0;
    std::optional<std::string> leaf;
    {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Job> job = find(id, grant);
        if (!job) throw Failure("No job " + id + " of this connection.");
        if (job->ended)
            return "Job " + id + " had already ended (exit " +
                   (job->exitCode ? std::to_string(*job->exitCode) : std::string("?")) + ").";
        pid = job->pid;
        ticks = job->startTicks;
        leaf = job->leaf;
    }
    if (pid < 1) throw Failure("Job " + id + " has not started.");
    // `pid` is the job's keeper: everything the command started is below it, in its tree
    // (breadth first), its process group or its leaf.
    std::map<pid_t, std::pair<pid_t, std::uint64_t>> table;  // pid → parent, start ticks
    for (std::int32_t p : ProcFs::pids("/proc"))
        if (std::optional<ProcFs::Stat> st = ProcFs::stat("/proc", p, false)) table[p] = {st->ppid, st->startTicks};
    std::vector<std::pair<pid_t, std::uint64_t>> tree{{pid, ticks}};
    std::set<pid_t> seen{pid};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [p, parent] : table)
            if (parent.first == tree[i].first && seen.insert(p).second) tree.push_back({p, parent.second});
    for (const auto& [p, parent] : table)
        if (!seen.count(p) && ::getpgid(p) == pid && ProcessSignals::alive(pid, ticks) && seen.insert(p).second)
            tree.push_back({p, parent.second});
    // The leaf holds only the job's processes. Its list is read only while the keeper is
    // still the one started.
    if (leaf && ProcessSignals::alive(pid, ticks))
        for (pid_t p : Cgroups::processes(roots_.cgroup, *leaf))
            if (seen.insert(p).second)
                if (auto found = table.find(p); found != table.end()) tree.push_back({p, found->second.second});
    const int signal = force ? SIGKILL : SIGTERM;
    int signalled = 0;
    for (auto it = tree.rbegin(); it + 1 != tree.rend(); ++it)
        if (ProcessSignals::send(it->first, it->second, signal) == ProcessSignals::Outcome::sent) ++signalled;
    if (force && leaf) {
        try {
            Cgroups::write(roots_.cgroup, *leaf, "cgroup.kill", "1");
        } catch (const Cgroups::CgroupError&) {
            // A kernel without cgroup.kill: every process of the leaf was signalled above.
        }
    }
    // The keeper ends, within the grace, whatever is still below it or appeared meanwhile.
    ProcessSignals::send(pid, ticks, SIGTERM);
    {
        std::lock_guard lock(mutex_);
        if (std::shared_ptr<Job> job = find(id, grant)) job->stoppedBy = "claude";
    }
    return "Sent " + std::string(force ? "SIGKILL" : "SIGTERM") + " to job " + id + " (" + std::to_string(signalled) +
           " process(es)).";
}

std::vector<std::string> RemoteJobs::list(const std::string& grant) {
    std::lock_guard lock(mutex_);
    forgetOld();
    std::vector<std::shared_ptr<Job>> mine;
    for (const auto& [id, job] : jobs_)
        if (job->grant == grant) mine.push_back(job);
    std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a->started < b->started; });
    std::vector<std::string> lines;
    const Date now = Clock::now();
    for (const std::shared_ptr<Job>& job : mine) {
        const std::string state =
            job->ended ? "ended, exit " + (job->exitCode ? std::to_string(*job->exitCode) : std::string("?"))
                       : "running " + std::to_string(static_cast<std::int64_t>(secondsBetween(job->started, now))) + " s";
        lines.push_back(job->id + "  " + state + "  " + std::to_string(job->out.total()) + " bytes  " + job->cwd + "  " +
                        Text::clipped(Utf8::repaired(job->command), 120, ""));
    }
    return lines;
}

}  // namespace Term
