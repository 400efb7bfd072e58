// Carrying one job to the lending machine and waiting for its end.

#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerClientCore.hpp"
#include "VantorCore/Lending/SecretPaths.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

Term::TermMessage refMessage(std::string_view op, const std::string& id) {
    return RemotePayload::message(op, RunnerJobRef{id, std::nullopt, std::nullopt});
}

// Applied twice in `run`: to the files before they are hashed, and again to each path the runner
// asks for.
bool mayTravel(const std::string& path) { return Snapshot::validRelativePath(path) && !SecretPaths::isSecret(path); }

}  // namespace

// The counter is atomic, so any thread may read it without going through the queue.
std::int64_t RunnerClient::sentCount() const { return core_->sentCount.load(); }

// Works on the caller's thread and blocks until the job ends. The queue side stores answers and
// the result in the shared `ClientJob` and raises its signals; this side reads them through
// `onQueue`. Once the job is published, each return goes through `release`.
RunnerJobResult RunnerClient::run(const RunnerRequest& request, const std::filesystem::path& root,
                                  const std::vector<std::string>& files, const std::filesystem::path& results,
                                  RunnerJobHandlers handlers) {
    std::shared_ptr<Core> core = core_;
    std::unique_lock running(core->runLock, std::try_to_lock);
    if (!running.owns_lock()) return RunnerJobResult::made(RunnerOutcome::refused, "another job runs on this link");

    std::vector<std::string> kept;
    // Paths that may not travel are left out without an error and so never appear in the manifest.
    std::copy_if(files.begin(), files.end(), std::back_inserter(kept), mayTravel);
    Snapshot::Described described;
    try {
        described = Snapshot::described(root.string(), kept);
    } catch (const Snapshot::SnapshotError& e) {
        return RunnerJobResult::made(RunnerOutcome::refused, std::string("the snapshot could not be read: ") + e.what());
    }
    Snapshot::Manifest& manifest = described.manifest;
    if (std::optional<std::string> over = Snapshot::limitsExceeded(manifest))
        return RunnerJobResult::made(RunnerOutcome::refused, *over);
    core->sentCount = 0;

    auto job = std::make_shared<ClientJob>();
    job->request = request;
    job->root = root;
    job->results = results;
    // Identities match the manifest by index, so they are paired before the next line moves the
    // manifest away.
    for (std::size_t i = 0; i < manifest.size(); ++i) job->identities[manifest[i].path] = described.identities[i];
    job->manifest = std::move(manifest);
    job->handlers = std::move(handlers);
    job->lastHeard = Clock::bootSeconds();
    // Publishes the job. From here the queue may change its state, so the fields that change are
    // touched there only.
    core->onQueue([core, job] { core->job = job; });

    // Every way out releases the job: its lease timer stops and the client forgets it.
    auto release = [&] {
        // The result is read only after the lease has stopped and the client has let go of the
        // job.
        core->onQueue([core, job] {
            job->leaseTimer = 0;
            job->leaseTicker.reset();
            if (core->job == job) core->job.reset();
        });
        return core->onQueue([job] { return job->result.value_or(RunnerJobResult::made(RunnerOutcome::lost, "?")); });
    };
    // If the job already has a result, for instance from a cancel, `ClientJob::finish` keeps it
    // and that one is returned instead of this outcome.
    auto finish = [&](RunnerOutcome outcome, std::optional<std::string> reason) {
        core->onQueue([job, outcome, reason = std::move(reason)] {
            job->finish(RunnerJobResult::made(outcome, reason, job->started));
        });
        return release();
    };
    auto resultSet = [&] { return core->onQueue([job] { return job->result.has_value(); }); };

    // This state call comes on the caller's thread; the later ones come on the queue.
    if (job->handlers.state) job->handlers.state(RemoteState::sending);
    std::shared_ptr<Remote::SecureChannel> channel = core->connect();
    if (!channel) {
        std::string why = core->onQueue([core] { return core->lastError.value_or(""); });
        return finish(RunnerOutcome::lost, "no link to " + core->target.name + ": " + (why.empty() ? "?" : why));
    }

    RunnerJobStart start;
    start.id = request.id;
    start.label = request.label;
    start.command = request.command;
    start.limitSeconds = request.limitSeconds;
    start.artifacts = request.artifacts;
    start.repoKey = request.repoKey;
    // Only path, size, mode and hash go out now; contents follow for the paths the runner asks
    // for.
    for (const Snapshot::ManifestEntry& e : job->manifest) start.manifest.push_back({e.path, e.size, e.mode, e.sha256});
    if (core->announcesPaces) start.paces = true;
    // Set before the message goes out, so that a cancel from now on is also sent to the runner.
    core->onQueue([job, channel] {
        job->startSent = true;
        job->link = channel;
    });
    channel->send(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobStart, start)));

    // The signal is raised by a reply, by a finished job and by a link that dropped before all
    // files were sent. The two checks that follow tell these apart: first a result, then a missing
    // message.
    if (!job->answer.wait(core->timing.answer)) return finish(RunnerOutcome::lost, "no answer to job.start");
    if (resultSet()) return release();
    std::optional<Term::TermMessage> answer = core->onQueue([job] { return job->answerMessage; });
    if (!answer) return finish(RunnerOutcome::lost, "no answer to job.start");
    if (answer->op == RemoteOp::jobRefused) {
        std::optional<RunnerJobRefused> refused = RemotePayload::payload<RunnerJobRefused>(*answer);
        return finish(RunnerOutcome::refused, refused ? std::optional(refused->reason) : std::nullopt);
    }
    // Anything left is an error message; its text is the reason, or its op when it has none.
    if (answer->op != RemoteOp::jobNeed) return finish(RunnerOutcome::refused, answer->error.value_or(answer->op));

    std::vector<std::string> need;
    if (auto decoded = RemotePayload::payload<RunnerJobNeed>(*answer)) need = std::move(decoded->paths);
    core->sentCount = static_cast<std::int64_t>(need.size());
    // Leases begin before the files go out, so they are sent during a long transfer too.
    core->onQueue([core, job] {
        job->lastHeard = Clock::bootSeconds();
        core->startLease(job);
    });
    // The pointers lead into `job->manifest`, which must not change while files are being sent.
    std::map<std::string, const Snapshot::ManifestEntry*> byPath;
    for (const Snapshot::ManifestEntry& e : job->manifest) byPath.emplace(e.path, &e);
    // The whole list is checked before the first file leaves, so one path outside the snapshot
    // ends the job with no content sent.
    for (const std::string& path : need) {
        if (byPath.contains(path) && mayTravel(path)) continue;
        channel->send(Term::TermFrame::control(refMessage(RemoteOp::jobCancel, request.id)));
        return finish(RunnerOutcome::refused, "the runner asked for " + path + ", which is not in the snapshot");
    }
    for (const std::string& path : need) {
        if (resultSet()) return release();
        if (!core->sendFile(*byPath.at(path), job, channel)) {
            // `sendFile` also stops when the job has ended, so a result is looked for first;
            // otherwise a cancel would be reported as a dropped link.
            if (resultSet()) return release();
            return finish(RunnerOutcome::lost, "the link dropped while sending " + path);
        }
    }
    if (core->beforeSent) core->beforeSent();
    if (resultSet()) return release();
    // From `sentAll` on, a drop leads to a reattach. A drop just before was met by `linkLost`
    // while files were still being sent and started none, so the channel is compared here and the
    // loss handled now.
    core->onQueue([core, job, channel, need] {
        job->sent = need;
        job->sentAll = true;
        job->lastHeard = Clock::bootSeconds();
        job->sentAt = job->lastHeard;
        if (core->channel != channel) core->linkLost(job);
    });
    channel->send(Term::TermFrame::control(refMessage(RemoteOp::jobSent, request.id)));

    while (!job->done.wait(std::min(core->timing.lease, 1.0))) core->onQueue([core, job] { core->checkSilence(job); });
    return release();
}

// Before all files are sent the job ends here at once, and `run` notices at its next check.
// Afterwards the runner gets `cancelWait`, 2 s by default, to answer with its own exit.
void RunnerClient::cancel() {
    std::weak_ptr<Core> weak = core_;
    core_->queue->post([weak] {
        auto core = weak.lock();
        if (!core || !core->job || core->job->result) return;
        std::shared_ptr<ClientJob> job = core->job;
        job->cancelled = true;
        if (job->startSent && core->channel)
            core->channel->send(Term::TermFrame::control(refMessage(RemoteOp::jobCancel, job->request.id)));
        if (job->sentAll) {
            auto wait = std::chrono::milliseconds(static_cast<long long>(core->timing.cancelWait * 1000));
            // The timer holds the job itself, so it may fire after `run` has returned; by then a
            // result is set and the call does nothing.
            core->queue->after(wait, [job] {
                job->finish(RunnerJobResult::made(RunnerOutcome::stopped, "the runner did not answer the stop", job->started));
            });
        } else {
            job->finish(RunnerJobResult::made(RunnerOutcome::stopped, "stopped before it started", job->started));
        }
    });
}

// Called from the wait loop in `run`, at least about once a second. With the defaults the limit is
// 60 + 30 = 90 s: a started job that is silent for longer is treated as a lost link, while one
// that never started is given up. A running reattach has its own deadline and is left alone.
void RunnerClient::Core::checkSilence(const std::shared_ptr<ClientJob>& job) {
    if (job->result || job->reattaching) return;
    double limit = timing.runnerLease + timing.answerGrace;
    double now = Clock::bootSeconds();
    if (job->started) {
        if (now - job->lastHeard > limit) {
            // Moved forward so that the next check does not take the same silence for another
            // loss.
            job->lastHeard = now;
            if (channel) {
                channel->close();
                // The closed report of a channel the owner closed may come later or not at
                // all: the job is taken as lost here.
                channel.reset();
            }
            linkLost(job);
        }
        return;
    }
    // This counts from job.sent, not from the last message, so other traffic does not extend it.
    if (job->sentAt && now - *job->sentAt > limit) {
        job->finish(RunnerJobResult::made(RunnerOutcome::lost, "no answer to job.sent from " + target.name + " for " +
                                                                   std::to_string(static_cast<long long>(std::floor(limit))) +
                                                                   " s"));
    }
}

// While files are still being sent nothing is reattached; a wait for the answer is only woken. An
// unfinished artefact is dropped because an attach carries offsets for output and errors alone.
void RunnerClient::Core::linkLost(const std::shared_ptr<ClientJob>& job) {
    if (job->result) return;
    job->abandonIncoming();
    if (!job->sentAll) {
        job->answer.raise();
        return;
    }
    // The first loss sets the deadline until the runner is heard again. Lost at 100 and dropped
    // again at 150 with no word between, the job still has until 160; a message at 140 would have
    // made it 210.
    if (!job->lostSince) job->lostSince = Clock::bootSeconds();
    if (job->handlers.state) job->handlers.state(RemoteState::lost);
    // One reattach thread at a time serves the job.
    if (job->reattaching) return;
    job->reattaching = true;
    double until = *job->lostSince + timing.reattach;
    std::weak_ptr<Core> weak = shared_from_this();
    std::thread([weak, job, until] { reattach(weak, job, until); }).detach();
}

// Does nothing while a lease runs or once the job has ended. Each timer gets a new number, so a
// tick left from an earlier one stops itself.
void RunnerClient::Core::startLease(const std::shared_ptr<ClientJob>& job) {
    if (job->leaseTimer != 0 || job->result) return;
    std::uint64_t number = ++timers;
    job->leaseTimer = number;
    auto period = std::chrono::milliseconds(static_cast<long long>(timing.lease * 1000));
    std::weak_ptr<Core> weak = shared_from_this();
    std::weak_ptr<ClientJob> weakJob = job;
    // Each firing arms the next while the job keeps this timer; the job holds the only
    // strong reference, so a finished or released job stops it.
    auto tick = std::make_shared<std::function<void()>>();
    // The function refers to itself weakly; a strong reference would form a cycle and keep it
    // alive for good.
    std::weak_ptr<std::function<void()>> self = tick;
    *tick = [weak, weakJob, number, period, self] {
        auto core = weak.lock();
        auto job = weakJob.lock();
        if (!core || !job || job->leaseTimer != number) return;
        // Without a channel the lease is skipped but the timer keeps going, so leases resume by
        // themselves after a reattach.
        if (!job->result && core->channel)
            core->channel->send(Term::TermFrame::control(refMessage(RemoteOp::jobLease, job->request.id)));
        core->queue->after(period, [self] {
            if (auto f = self.lock()) (*f)();
        });
    };
    queue->after(period, [self] {
        if (auto f = self.lock()) (*f)();
    });
    // Without this the function would be gone when `startLease` returns, and the first firing
    // would find nothing to call.
    job->leaseTicker = tick;
}
