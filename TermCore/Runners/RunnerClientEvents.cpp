// What the lending machine says about a job while it is away, and taking the job up again
// after the link dropped.

#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/RunnerClientCore.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

// The first result wins. A job exit, the cancel timer, a refused lease and a reattach that gives
// up can each end the same job, and the later calls change nothing. `sent` is overwritten from the
// job, so callers need not fill it in.
void ClientJob::finish(RunnerJobResult r) {
    if (result) return;
    r.sent = sent;
    result = std::move(r);
    // A lease tick goes on only while the job still carries its number, so zero stops one that is
    // already queued.
    leaseTimer = 0;
    leaseTicker.reset();
    abandonIncoming();
    // Both signals are raised because `run` may be waiting at either: for the answer to job.start
    // or for the end. It looks for a result after each wait.
    answer.raise();
    done.raise();
}

// With no open file, `artifactBytes` ignores the pieces that follow until another announcement
// opens one.
void ClientJob::abandonIncoming() { incoming.reset(); }

// The paused total never goes down: with 40 s known, a message carrying 25 s or no figure leaves
// 40. The handler hears only real changes, so lease answers that repeat the same state stay
// silent. An absent reason clears the pause.
void ClientJob::notePace(const std::optional<std::string>& reason, std::optional<double> seconds) {
    double total = std::max(seconds.value_or(0), pausedSeconds);
    if (reason == paused && total == pausedSeconds) return;
    paused = reason;
    pausedSeconds = total;
    if (handlers.pace) handlers.pace(paused, pausedSeconds);
}

// Runs on the queue and turns each control message into job state, handler calls or a signal for
// `run`. Most branches decode just enough to compare the job's id, and a payload that does not
// decode or names another job is passed over.
void RunnerClient::Core::jobMessage(const Term::TermMessage& m, const std::shared_ptr<ClientJob>& jobPtr) {
    if (!RemoteOp::isRunner(m.op) && m.op != RemoteOp::error) return;
    ClientJob& job = *jobPtr;
    // An error answering a lease or an attach says nothing of the job's life: a machine that
    // no longer allows this one is not waited for.
    bool aboutTheJob = m.op == RemoteOp::error && (m.session == RemoteOp::jobLease || m.session == RemoteOp::jobAttach);
    // These errors return before the signs of life below are refreshed, so they neither reset the
    // silence clock nor end an outage. Except for "not allowed", they are only remembered in
    // `lastError`.
    if (aboutTheJob) {
        lastError = m.error;
        if (m.error == "not allowed" && !job.result) {
            job.reattaching = false;
            job.finish(RunnerJobResult::made(RunnerOutcome::lost, target.name + ": not allowed", job.started));
        }
        return;
    }
    // Clearing `lostSince` gives a later drop a full reattach window of its own.
    job.lostSince.reset();
    job.lastHeard = Clock::bootSeconds();
    const std::string& id = job.request.id;
    auto quiet = [](std::string_view) {};

    if (m.op == RemoteOp::jobNeed || m.op == RemoteOp::jobRefused) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        // The first answer is kept, and a repeat cannot replace what `run` is about to read. Only
        // the id is decoded here; `run` decodes the whole payload by its op.
        if (ref && ref->id == id && !job.answerMessage) {
            job.answerMessage = m;
            job.answer.raise();
        }
    } else if (m.op == RemoteOp::error) {
        lastError = m.error;
        // An error that names no request, or names job.start, ends the wait for an answer. `run`
        // then reports it as a refusal.
        if (!job.answerMessage && (!m.session || m.session == RemoteOp::jobStart)) {
            job.answerMessage = m;
            job.answer.raise();
        }
    } else if (m.op == RemoteOp::jobStarted) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        if (ref && ref->id == id) {
            job.started = true;
            if (job.handlers.state) job.handlers.state(RemoteState::running);
            // The start message can already carry a pause, so its state goes through the same path
            // as later lease answers.
            job.notePace(ref->paused, ref->pausedSeconds);
        }
    } else if (m.op == RemoteOp::jobLease || m.op == RemoteOp::jobPace) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        if (ref && ref->id == id && !job.result) job.notePace(ref->paused, ref->pausedSeconds);
    } else if (m.op == RemoteOp::jobGap) {
        auto gap = RemotePayload::payload<RunnerJobGap>(m, quiet);
        if (gap && gap->id == id && !job.result) {
            // Negative counts are taken as zero, so an offset cannot move backwards. Lost bytes
            // count as passed: with `outOffset` at 1000 and 500 skipped, the next attach names
            // 1500 and does not ask for them again.
            std::int64_t out = std::max<std::int64_t>(gap->outSkipped, 0);
            std::int64_t err = std::max<std::int64_t>(gap->errSkipped, 0);
            job.outOffset += out;
            job.errOffset += err;
            if (out + err > 0 && job.handlers.err)
                job.handlers.err("tavvan: " + std::to_string(out + err) +
                                 " bytes of output were lost while the link was down\n");
        }
    } else if (m.op == RemoteOp::jobFile) {
        auto file = RemotePayload::payload<RunnerJobFile>(m, quiet);
        // The announcement must name this job's own artefact stream, the one `jobBytes` routes to
        // `artifactBytes`.
        if (file && file->id == id && file->stream == RunnerStream::id(id, RunnerStream::Kind::art))
            artifactAnnounced(*file, job);
    } else if (m.op == RemoteOp::jobExit) {
        auto exit = RemotePayload::payload<RunnerJobExit>(m, quiet);
        if (exit && exit->id == id) jobExited(*exit, job);
    }
}

// Raw bytes for the job, sorted by stream name. Bytes of another job, or bytes after the result,
// are dropped before they count as a sign of life. The output offsets grow by what arrived, and
// `tryAttach` sends them so that output resumes where it broke off.
void RunnerClient::Core::jobBytes(const std::string& stream, const std::string& bytes,
                                  const std::shared_ptr<ClientJob>& jobPtr) {
    ClientJob& job = *jobPtr;
    auto parsed = RunnerStream::parse(stream);
    if (!parsed || parsed->first != job.request.id || job.result) return;
    job.lostSince.reset();
    job.lastHeard = Clock::bootSeconds();
    switch (parsed->second) {
    case RunnerStream::Kind::out:
        // Output proves the job runs even when no job.started arrived, which moves `checkSilence`
        // to its rule for started jobs.
        job.started = true;
        job.outOffset += static_cast<std::int64_t>(bytes.size());
        if (job.handlers.out) job.handlers.out(bytes);
        break;
    case RunnerStream::Kind::err:
        job.started = true;
        job.errOffset += static_cast<std::int64_t>(bytes.size());
        if (job.handlers.err) job.handlers.err(bytes);
        break;
    case RunnerStream::Kind::art:
        artifactBytes(bytes, job);
        break;
    case RunnerStream::Kind::input:
        break;
    }
}

// Checks run from path to size to digest, and the first failure gives the text. `otherBytes` is
// the total of the other artefacts, without any earlier announcement of this same path.
std::optional<std::string> RunnerClient::checkArtifact(const RunnerJobFile& file, const std::vector<std::string>& asked,
                                                       std::int64_t otherBytes, std::int64_t limit) {
    const std::string& path = file.path;
    bool allowed = Snapshot::validRelativePath(path) &&
                   std::any_of(asked.begin(), asked.end(), [&](const std::string& a) {
                       // A path matches itself or anything beneath it: asking for "build" admits
                       // "build/app" but not "builder/app", because the character after the prefix
                       // must be a slash.
                       return path == a || (path.size() > a.size() && path.starts_with(a) && path[a.size()] == '/');
                   });
    if (!allowed) return "the runner sent " + path + ", which was not asked for";
    std::string megabytes = std::to_string(limit / 1'000'000);
    if (file.size < 0 || file.size > limit) return path + " is over " + megabytes + " MB";
    // The size is already known to lie between 0 and the limit, so the subtraction cannot
    // overflow, while adding first could. With a limit of 200,000,000, a file of 60,000,000 beside
    // 150,000,000 others makes 210,000,000 and is refused.
    bool overflows = otherBytes > std::numeric_limits<std::int64_t>::max() - file.size;
    if (overflows || file.size + otherBytes > limit) return "the artefacts are over " + megabytes + " MB in all";
    // A link brings no content to hash, but its size has been checked like a file's.
    if (file.link) return std::nullopt;
    const std::optional<std::string>& digest = file.sha256;
    bool hex = digest && digest->size() == 64 && std::all_of(digest->begin(), digest->end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
               });
    if (!hex) return path + " came without its SHA-256";
    return std::nullopt;
}

// Opens the next artefact for `artifactBytes`, or files a link for the exit. A breach of the rules
// is remembered and voids all artefacts of the job, while a refusal by the file layer costs only
// the one path.
void RunnerClient::Core::artifactAnnounced(const RunnerJobFile& file, ClientJob& job) {
    if (job.result) return;
    if (!job.returning) {
        job.returning = true;
        if (job.handlers.state) job.handlers.state(RemoteState::returning);
    }
    // Pieces carry no path, only the stream name, so one file at a time can be open and a new
    // announcement closes the last.
    job.abandonIncoming();
    if (job.artifactBreach) return;
    auto earlier = job.artifactSizes.find(file.path);
    // A path announced again replaces its earlier size. With 150 MB counted, 30 of them for this
    // path, a new size of 50 gives 120 + 50 = 170 MB.
    std::int64_t other = job.artifactBytes - (earlier == job.artifactSizes.end() ? 0 : earlier->second);
    if (std::optional<std::string> breach = RunnerClient::checkArtifact(file, job.request.artifacts, other, maxArtifactBytes)) {
        // From here on later announcements return early and no file is open, so nothing more is
        // written; the exit reports this reason for each path.
        job.artifactBreach = breach;
        job.artifacts.clear();
        job.links.clear();
        RunnerFiles::removeResults(job.results);
        return;
    }
    job.artifactBytes = other + file.size;
    job.artifactSizes[file.path] = file.size;
    std::string prefix = file.path + ":";
    // A new announcement withdraws the path's earlier refusal. The colon in the prefix keeps "out"
    // from erasing the note for "out2".
    std::erase_if(job.skipped, [&](const std::string& s) { return s.starts_with(prefix); });
    // The latest announcement of a path is the one that counts.
    std::erase_if(job.links, [&](const RunnerFiles::Link& l) { return l.path == file.path; });
    try {
        RunnerFiles::makeResultsFolder(job.results);
        if (file.link) {
            // Placed with the exit, once every file is in: a link is judged against the
            // results folder as it finally stands.
            job.links.push_back({file.path, *file.link});
            return;
        }
        auto incoming = std::make_unique<IncomingFile>(job.results, file.path, file.size, file.mode, file.sha256);
        // An empty file has no pieces to complete it, so it is finished at once.
        if (file.size > 0) {
            job.incoming = std::move(incoming);
        } else {
            incoming->finish();
            job.artifacts.insert(file.path);
        }
    } catch (const RunnerFiles::Refusal& refusal) {
        // No file is left open, so the pieces of the refused one fall away in `artifactBytes`.
        job.skipped.push_back(file.path + ": " + refusal.what());
    }
}

// Pieces are written in order of arrival. The path is listed as received only after `finish` has
// passed without a refusal; either way the file is then closed.
void RunnerClient::Core::artifactBytes(const std::string& bytes, ClientJob& job) {
    if (!job.incoming) return;
    std::string path = job.incoming->path();
    try {
        if (job.incoming->write(bytes)) {
            job.incoming->finish();
            job.artifacts.insert(path);
            job.incoming.reset();
        }
    } catch (const RunnerFiles::Refusal& refusal) {
        job.skipped.push_back(path + ": " + refusal.what());
        job.incoming.reset();
    }
}

// Settles what is still open, then sorts the runner's artefact list into received and skipped
// before ending the job. Links must be placed first, since a placed link counts as received.
void RunnerClient::Core::jobExited(const RunnerJobExit& exit, ClientJob& job) {
    if (job.incoming) {
        // The note also keeps this path from being listed a second time as "not received".
        job.skipped.push_back(job.incoming->path() + ": not all bytes came");
        job.incoming.reset();
    }
    if (!job.artifactBreach && !job.links.empty()) {
        std::set<std::string> refused;
        for (const RunnerFiles::RefusedLink& l : RunnerFiles::placeLinks(job.links, job.results)) {
            job.skipped.push_back(l.path + ": " + l.refusal.what());
            refused.insert(l.path);
        }
        for (const RunnerFiles::Link& l : job.links)
            if (!refused.contains(l.path)) job.artifacts.insert(l.path);
        job.links.clear();
    }
    RunnerJobResult r;
    r.outcome = exit.outcome;
    // An outcome other than refused or lost means the job ran, even if its start message never got
    // here.
    r.started = job.started || (exit.outcome != RunnerOutcome::refused && exit.outcome != RunnerOutcome::lost);
    r.status = exit.status;
    r.reason = exit.reason;
    r.outBytes = exit.outBytes;
    r.errBytes = exit.errBytes;
    r.changed = exit.changed;
    r.pauses = exit.pauses.value_or(0);
    r.pausedSeconds = exit.pausedSeconds.value_or(job.pausedSeconds);
    r.memoryCeilingMB = exit.memoryCeilingMB;
    if (job.artifactBreach) {
        // When the exit names no artefacts, the requested paths stand in, so the breach is still
        // reported.
        const std::vector<std::string>& paths = exit.artifacts.empty() ? job.request.artifacts : exit.artifacts;
        for (const std::string& p : paths) r.skipped.push_back(p + ": " + *job.artifactBreach);
    } else {
        std::vector<std::string> missing;
        for (const std::string& p : exit.artifacts) {
            if (job.artifacts.contains(p)) {
                r.artifacts.push_back(p);
                continue;
            }
            // Notes have the form "path: reason", so a path already explained is found by its
            // prefix and is not added to the missing ones.
            bool noted = std::any_of(job.skipped.begin(), job.skipped.end(),
                                     [&](const std::string& s) { return s.starts_with(p + ":"); });
            if (!noted) missing.push_back(p);
        }
        r.skipped = job.skipped;
        if (exit.skipped) r.skipped.insert(r.skipped.end(), exit.skipped->begin(), exit.skipped->end());
        for (const std::string& p : missing) r.skipped.push_back(p + ": not received");
    }
    job.finish(std::move(r));
}

// Runs on the queue, where the channel can be compared without a race: it may have dropped since
// `connect` returned it. False sends the reattach loop into another round, or lets it see that the
// job has ended.
bool RunnerClient::Core::tryAttach(const std::shared_ptr<ClientJob>& job,
                                   const std::shared_ptr<Remote::SecureChannel>& with) {
    if (job->result || channel != with) return false;
    // Cleared so that a further drop can start a new reattach. The silence limit counts anew from
    // here, but `lostSince` stays until the runner is actually heard.
    job->reattaching = false;
    job->lastHeard = Clock::bootSeconds();
    job->link = with;
    with->send(Term::TermFrame::control(
        RemotePayload::message(RemoteOp::jobAttach, RunnerJobAttach{job->request.id, job->outOffset, job->errOffset})));
    // A stop asked for while there was no channel was not sent, so it follows the attach.
    if (job->cancelled)
        with->send(Term::TermFrame::control(
            RemotePayload::message(RemoteOp::jobCancel, RunnerJobRef{job->request.id, std::nullopt, std::nullopt})));
    if (job->handlers.state) job->handlers.state(RemoteState::running);
    return true;
}

void RunnerClient::Core::giveUpReattach(const std::shared_ptr<ClientJob>& job) {
    job->reattaching = false;
    job->finish(RunnerJobResult::made(RunnerOutcome::lost,
                                      "no link to " + target.name + " for " +
                                          std::to_string(static_cast<long long>(std::floor(timing.reattach))) + " s",
                                      job->started));
}

// Blocks in `connect` and `onQueue`, which is why it cannot run on the queue. The loop ends when
// the job has a result, the attach went out, the client is gone or the deadline `until` has
// passed.
void RunnerClient::Core::reattach(std::weak_ptr<Core> client, std::shared_ptr<ClientJob> job, double until) {
    std::function<void()> before;
    double retry = 0;
    if (auto core = client.lock()) {
        before = core->beforeReattach;
        retry = core->timing.retry;
    } else {
        return;
    }
    if (before) before();
    while (Clock::bootSeconds() < until) {
        auto core = client.lock();
        if (!core) return;
        if (core->onQueue([job] { return job->result.has_value(); })) return;
        if (auto channel = core->connect()) {
            if (core->onQueue([core, job, channel] { return core->tryAttach(job, channel); })) return;
        }
        // Let go before the sleep, so that this thread does not keep the client alive between
        // attempts.
        core.reset();
        // Slept on the boot clock: a machine that slept past the deadline gives up on waking.
        BootSignal never;
        // Nobody raises this signal, so the wait is a plain sleep, cut to the time left: with a
        // retry of 2 s and 0.5 s remaining it sleeps 0.5 s.
        never.wait(std::min(retry, std::max(until - Clock::bootSeconds(), 0.0)));
    }
    if (auto core = client.lock()) core->onQueue([core, job] { core->giveUpReattach(job); });
}
