#include "TermCore/Runners/RemoteDispatch.hpp"

#include "Platform/Paths.hpp"
#include "Platform/TreeRemover.hpp"
#include "TermCore/Runners/LenderText.hpp"
#include "VantorCore/Lending/GuestPacer.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/RemoteRun.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The dispatch's own deadline on the boot clock: it fires once unless moved or ended first.
class Deadline {
public:
    Deadline(double seconds, std::function<void()> fire) : fire_(std::move(fire)) {
        at_ = Clock::bootSeconds() + seconds;
        thread_ = std::thread([this] { wait(); });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void move(double seconds) {
        {
            std::lock_guard lock(mutex_);
            at_ = Clock::bootSeconds() + seconds;
        }
        changed_.notify_all();
    }

private:
    void wait() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            double left = at_ - Clock::bootSeconds();
            if (left <= 0) {
                ended_ = true;
                lock.unlock();
                fire_();
                return;
            }
            changed_.wait_for(lock, std::chrono::duration<double>(std::min(left, 1.0)));
        }
    }

    std::function<void()> fire_;
    std::mutex mutex_;
    std::condition_variable changed_;
    double at_ = 0;
    bool ended_ = false;
    std::thread thread_;
};

std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// At most one fractional digit, in the user's locale.
std::string gigabytes(double value) {
    char text[64];
    double rounded = std::round(value * 10) / 10;
    if (rounded == std::floor(rounded)) std::snprintf(text, sizeof text, "%.0f", rounded);
    else std::snprintf(text, sizeof text, "%'.1f", rounded);
    return text;
}

}  // namespace

RemoteDispatch::RemoteDispatch(RunnerTarget runner, std::shared_ptr<RunnerClient> client,
                               std::optional<std::filesystem::path> root)
    : resultsRoot(root.value_or(defaultResultsRoot())), runner_(std::move(runner)), client_(std::move(client)) {
    if (!client_)
        client_ = std::make_shared<RunnerClient>(runner_, RemoteIdentity::viewerKey(), std::nullopt,
                                                 RemoteIdentity::deviceName());
    out = [](std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); };
    err = [](std::string_view bytes) { writeAll(STDERR_FILENO, bytes); };
    log = [](const std::string& text) { writeAll(STDERR_FILENO, "tavvan: " + text + "\n"); };
    setState = [](const std::string& id, RemoteState state) { JobQueue::setRemoteState(id, state); };
    setPaused = [](const std::string& id, const std::optional<std::string>& reason) {
        JobQueue::setRemotePaused(id, reason);
    };
    macID = [] { return RemoteIdentity::macID(); };
}

std::filesystem::path RemoteDispatch::defaultResultsRoot() {
    if (std::getenv("TAVVAN_STORE_DIR") || Paths::productStore()) return VantorStore::directory() / "RemoteResults";
    return Paths::productCache() / "RemoteResults";
}

void RemoteDispatch::cancel() { client_->cancel(); }

std::vector<std::string> RemoteDispatch::pruneResults(const std::filesystem::path& root, Date now,
                                                      const std::set<std::string>& keep) {
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) return {};
    std::sort(names.begin(), names.end());
    std::vector<std::string> removed;
    double nowSeconds = Clock::secondsSince1970(now);
    for (const std::string& name : names) {
        if (keep.contains(name) || name.starts_with(".")) continue;
        struct stat entry {};
        if (::lstat((root / name).c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) continue;
        if (std::floor(nowSeconds - static_cast<double>(entry.st_mtim.tv_sec)) <= keepResults) continue;
        if (TreeRemover::removeTree(root, name).complete()) removed.push_back(name);
    }
    return removed;
}

RemoteDispatchResult RemoteDispatch::run(const Job& job) {
    std::variant<Prepared, Refusal> made = prepare(job);
    if (auto* refusal = std::get_if<Refusal>(&made)) return RemoteDispatchResult::stayLocal(refusal->reason);
    const Prepared& prepared = std::get<Prepared>(made);
    if (RemoteTooBig::since(prepared.repoKey, prepared.shellLine, Clock::now()))
        return RemoteDispatchResult::stayLocal("this job needed more memory than " + runner_.name +
                                               " gives one job from another Mac in the last days");
    pruneResults(resultsRoot, Clock::now(), {job.id});
    std::filesystem::path results = resultsRoot / job.id;
    std::error_code ignored;
    std::filesystem::create_directories(resultsRoot, ignored);
    ::chmod(resultsRoot.c_str(), 0700);

    RunnerRequest request;
    request.id = job.id;
    request.label = job.label;
    request.command = prepared.shellLine;
    request.limitSeconds = std::max<std::int64_t>(1, static_cast<std::int64_t>(job.limit));
    request.artifacts = prepared.artifacts;
    request.repoKey = prepared.repoKey;

    std::mutex boxes;  // the flags and the last pause below
    bool wroteLine = false;
    bool timedOut = false;
    std::optional<std::string> lastPause;
    double started = Clock::bootSeconds();
    std::shared_ptr<RunnerClient> client = client_;
    Deadline deadline(job.limit + safetyMargin, [&boxes, &timedOut, client] {
        {
            std::lock_guard lock(boxes);
            timedOut = true;
        }
        client->cancel();
    });

    RunnerJobHandlers handlers;
    handlers.out = out;
    handlers.err = err;
    handlers.state = [&](RemoteState state) {
        if (setState) setState(job.id, state);
        if (state != RemoteState::running) return;
        {
            std::lock_guard lock(boxes);
            if (wroteLine) return;
            wroteLine = true;
        }
        if (log)
            log("sent to " + runner_.name + " (" + std::to_string(prepared.files.size()) + " files, " +
                oneDecimal(static_cast<double>(prepared.bytes) / 1e6) + " MB, " + std::to_string(client->sentCount()) +
                " new)");
        // What passes here may fail there for a file that stayed behind: said once, at once.
        if (log && !prepared.leftOut.empty()) log(leftOutLine(prepared.leftOut));
    };
    handlers.pace = [&](const std::optional<std::string>& given, double pausedSeconds) {
        // The runner's own words go on into the queue and its settings as they are shown.
        const std::optional<std::string> reason = given ? std::optional(LenderText::shown(*given)) : std::nullopt;
        double remaining = pausedSeconds + job.limit + safetyMargin - (Clock::bootSeconds() - started);
        if (reason) remaining += GuestPacer::standard.longestCool;
        deadline.move(std::max(remaining, 1.0));
        if (setPaused) setPaused(job.id, reason);
        {
            std::lock_guard lock(boxes);
            if (reason == lastPause) return;
            lastPause = reason;
        }
        if (!log) return;
        if (!reason) log("going on on " + runner_.name);
        else if (*reason == "heat") log("paused on " + runner_.name + " to cool down");
        else log("paused on " + runner_.name + ": its owner is at it");
    };

    RunnerJobResult result = client->run(request, prepared.root, prepared.files, results, handlers);
    bool late = false;
    {
        std::lock_guard lock(boxes);
        late = timedOut;
    }
    return mapResult(result, results, request, late);
}

RemoteDispatchResult RemoteDispatch::mapResult(const RunnerJobResult& r, const std::filesystem::path& results,
                                               const RunnerRequest& request, bool timedOut) const {
    auto say = [this](const std::string& text) {
        if (log) log(text);
    };
    if (!r.artifacts.empty()) say("artifacts came back to " + results.string());
    for (const std::string& s : r.skipped) say("skipped artifact " + LenderText::shown(s));
    if (!r.changed.empty())
        say("warning: the job changed " + std::to_string(r.changed.size()) + " files on " + runner_.name +
            "; they are not copied back");
    const std::string& name = runner_.name;
    auto requeue = [&](std::string text) {
        text += " \u2014 running on this Mac";
        say(text);
        return RemoteDispatchResult::requeue(text);
    };
    // The runner's reason stands in lines of this machine's own: shown, never as it came.
    const std::optional<std::string> reason = r.reason ? std::optional(LenderText::shown(*r.reason)) : std::nullopt;
    auto withReason = [&](std::string text) {
        if (reason) text += " (" + *reason + ")";
        return text;
    };
    switch (r.outcome) {
    case RunnerOutcome::done: return RemoteDispatchResult::finished(r.status.value_or(0), false);
    case RunnerOutcome::failed:
        if (r.pauses == 0) return RemoteDispatchResult::finished(r.status.value_or(1), false);
        return requeue("the job failed on " + name + " after " + std::to_string(r.pauses) + " pause(s) of " +
                       std::to_string(static_cast<long long>(r.pausedSeconds)) + " s (a timeout may come from that)");
    case RunnerOutcome::timedOut: return RemoteDispatchResult::finished(124, true);
    case RunnerOutcome::stopped:
        if (timedOut) {
            say("past its time limit on " + name + "; stopped");
            return RemoteDispatchResult::finished(124, true);
        }
        return RemoteDispatchResult::finished(r.status.value_or(143), false);
    case RunnerOutcome::owner:
        if (r.memoryCeilingMB) {
            RemoteTooBig::remember(request.repoKey, request.command, Clock::now());
            return requeue("the job needed more memory than " + name + " gives one job from another Mac (" +
                           gigabytes(static_cast<double>(*r.memoryCeilingMB) / 1024.0) + " GB)");
        }
        if (!r.reason || *r.reason == "the owner is back" || r.reason->starts_with("stopped on this Mac"))
            return requeue(name + " was needed by its owner");
        return requeue(name + " gave the job back: " + *reason);
    case RunnerOutcome::lost:
        if (r.started) return requeue("the link to " + name + " was lost");
        return requeue(withReason(name + " could not be reached"));
    case RunnerOutcome::refused: return requeue(withReason(name + " did not take the job"));
    }
    return requeue(name + " did not take the job");
}
