// A guest job's command: started in its work folder with its output on two pipes, read on
// a thread of its own into the job's rings and onto the link; at its end the changed files
// are found off the host's queue before the end is handed to it.

#include "Platform/ProcessSpawn.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "TermCore/Runners/RunnerHostEnd.hpp"
#include "TermCore/Runners/RunnerHostJob.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

void RunnerHost::launch(const std::shared_ptr<GuestJobState>& job) {
    GuestLaunch::Command command =
        seams_.launcher({job->start.command, job->start.label, job->start.limitSeconds, job->work, job->hostName});
    const std::string unit = GuestLaunch::unitName(hostTag_, job->id());
    if (!seams_.scopeRunner.empty()) {
        job->unit = unit;
        command = GuestLaunch::inScope(command, seams_.scopeRunner, job->unit, seams_.guestCeilingMB());
    }
    std::vector<std::string> own;
    for (char** e = environ; e && *e; ++e) own.emplace_back(*e);
    std::vector<std::string> environment = GuestLaunch::environment(own, job->hostName);
    job->mark = GuestLaunch::mark(unit);
    environment.push_back(job->mark);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return fail(job, std::string("the command could not start: ") + std::strerror(errno));
    if (::pipe2(err, O_CLOEXEC) != 0) {
        int code = errno;
        ::close(out[0]);
        ::close(out[1]);
        return fail(job, std::string("the command could not start: ") + std::strerror(code));
    }
    job->before = RunnerHostEnd::stamps(job->manifest, job->work);
    ProcessSpawn::Request request;
    request.executable = command.executable;
    request.arguments = command.arguments;
    request.environment = &environment;
    request.workingFolder = job->work.string();
    request.output = out[1];
    request.errors = err[1];
    pid_t pid = ProcessSpawn::start(request);
    int code = errno;
    ::close(out[1]);
    ::close(err[1]);
    if (pid <= 0) {
        ::close(out[0]);
        ::close(err[0]);
        return fail(job, std::string("the command could not start: ") + std::strerror(code ? code : ENOENT));
    }
    const double now = seams_.clock();
    job->pid = pid;
    job->phase = GuestJobState::Phase::running;
    job->lastLease = now;
    job->lastLook = now;
    job->pacer = GuestPacer(GuestPacer::standard);
    if (job->start.limitSeconds > 0)
        job->deadline = now + static_cast<double>(GuestLaunch::limitOf(job->start.limitSeconds)) + 120;
    GuestJob record;
    record.pid = pid;
    record.host = job->hostName;
    record.label = job->start.label;
    record.started = Clock::now();
    record.repoKey = job->repo.filename().string();
    GuestJobs::add(record);
    VantorStore::log({Clock::now(), "remote", "runner_job_start", pid, job->hostName, job->start.label});
    job->sendControl(RemotePayload::message(RemoteOp::jobStarted, RunnerJobRef{job->id(), {}, {}}));
    std::thread([self = shared_from_this(), job, o = out[0], e = err[0]] { self->watchProcess(job, o, e); }).detach();
}

void RunnerHost::watchProcess(const std::shared_ptr<GuestJobState>& job, int out, int err) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::optional<int> status;
    std::optional<double> endedAt;
    std::string buffer(65536, '\0');
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (endedAt && seams_.clock() - *endedAt > timing_.drain) break;  // a grandchild holds a pipe
        int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                job->output(std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                            i == 0 ? RunnerStream::Kind::out : RunnerStream::Kind::err);
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        int raw = 0;
        if (!status && ::waitpid(job->pid, &raw, WNOHANG) == job->pid) {
            status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
            endedAt = seams_.clock();
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    if (!status) {
        int raw = 0;
        if (::waitpid(job->pid, &raw, 0) == job->pid) status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    }
    std::vector<std::string> changed = RunnerHostEnd::changedFiles(job->manifest, job->before, job->work);
    queue_->post([self = shared_from_this(), job, s = status.value_or(255), changed = std::move(changed)]() mutable {
        self->finish(job, s, std::move(changed));
    });
}
