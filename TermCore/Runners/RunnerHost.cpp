// The runner host's messages: the offer, the checks on job.start and the need list, the
// receipt of the files, job.sent, leases, cancels and reattaches, the supervision tick,
// the sweep of the work folders and the host's own start and stop.

#include "TermCore/Runners/RunnerHost.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Logind.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProgramPath.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Platform/Signatures.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerCapabilities.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TermCore/Runners/LenderLoad.hpp"
#include "TermCore/Runners/RunnerHostJob.hpp"
#include "TermCore/Runners/RunnerWorkFolders.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Lending/LendSensor.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <csignal>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

using Term::TermFrame;
using Term::TermMessage;
using Channel = std::shared_ptr<Remote::SecureChannel>;

TermMessage errorAnswer(std::string_view op, const std::string& text) {
    TermMessage m = RemotePayload::bare(RemoteOp::error, std::string(op));
    m.error = text;
    return m;
}

// A null channel drops the answer silently, so callers need not check for one first.
void reply(const Channel& channel, const TermMessage& message) {
    if (channel) channel->send(TermFrame::control(message));
}

RunnerJobExit bareExit(const std::string& id, RunnerOutcome outcome, std::optional<std::string> reason) {
    return RunnerJobExit::made(id, outcome, std::move(reason));
}

// Compares whole pieces between slashes: "a/.git/config" is caught at its second piece, while
// "a/.gitignore" is not, since the piece has to be exactly four characters long. The loop also
// runs with `start` equal to the size, which covers an empty last piece, and then ends because
// `start` moves past it.
bool holdsGitComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, ".git") == 0 && end - start == 4) return true;
        start = end + 1;
    }
    return false;
}

// The pacer counts on the clock the host keeps, which counts sleep.
Date asDate(double bootSeconds) { return Clock::fromSecondsSince1970(bootSeconds); }

std::string onOrOffName() { return "the owner turned \u00abRidero RE\u00bb off"; }

}  // namespace

// Binds the host's outside calls to the real machine. `tavvan` is captured by value because the
// launcher outlives this call. `clock` and `now`, which the host also calls, are not set here and
// keep what Seams itself gives them.
RunnerHost::Seams RunnerHost::Seams::system(const std::string& tavvan) {
    Seams s;
    s.launcher = [tavvan](const GuestLaunch::Launch& launch) { return GuestLaunch::underRun(launch, tavvan); };
    // Takes the raw key and needs both the general switch and the device's own permission. It is
    // asked for every message in dispatch and again by the tick of a running job, so taking the
    // permission back also ends a job already under way.
    s.permitted = [](const std::string& key) {
        return RemoteIdentity::isEnabled() && RemoteIdentity::runnerAllowedForKey(key);
    };
    s.deviceName = [](const std::string& key) { return RemoteIdentity::deviceNameForKey(key); };
    // Takes the key as text, unlike `permitted`: the sweep asks it about work folders, whose
    // markers are written with the base64url form of the key.
    s.hostAllowed = [](const std::string& keyText) { return RemoteIdentity::runnerAllowed(keyText); };
    s.lendInputs = [] {
        const Date now = Clock::now();
        LendSensor sensor;
        LendSensor::Readings r = sensor.read(now);
        LendInputs inputs;
        inputs.idleSeconds = r.idleSeconds;
        inputs.screenLocked = r.screenLocked;
        // An unknown lock time counts as zero seconds, as if the screen had been locked just now.
        inputs.secondsSinceLock = r.secondsSinceLock.value_or(0);
        inputs.onAC = r.onAC;
        inputs.lidOpen = r.lidOpen;
        inputs.displayAssertion = r.displayAssertion;
        // A thermal reading that maps to no known level counts as serious, so a failed reading
        // does not pass for a cool machine.
        inputs.thermal = thermalFrom(r.thermal).value_or(Thermal::serious);
        inputs.idleThresholdMinutes = RemoteIdentity::idleMinutes();
        // Set without asking: dispatch has checked the peer's permission before an offer or a
        // start gets here, and the tick checks it before it calls look.
        inputs.allowed = true;
        LenderLoad::add(inputs, now);
        return inputs;
    };
    s.ownerInputNow = [] {
        // The login manager's idle hint is a level held for the desktop's idle delay: the
        // host takes it as input only when it turned from idle to active.
        std::optional<Logind::SessionHints> hints = Logind::sessionHints(ProgramPath::find("loginctl"), 3);
        // No hints at all means no input. When hints are there but `idle` or `locked` has no
        // value, it is read as false, so a session with neither value counts as active. The result
        // is a level; ownerTurnedActive makes the change out of it.
        return hints && !hints->idle.value_or(false) && !hints->locked.value_or(false);
    };
    s.otherDisplayAssertion = [](const std::set<std::int32_t>& guests) { return LendSensor().displayAssertion(guests); };
    s.footprint = [](const std::vector<std::int32_t>& pids) { return JobProbe::footprint(pids); };
    s.capabilities = RunnerCapabilities::probe;
    s.machineName = [] { return RemoteIdentity::deviceName(); };
    s.guestCeilingMB = [] {
        // A ceiling in force goes before the configured one; zero or less means none is in force.
        // If the result is still below 1, look applies no ceiling.
        std::int64_t inForce = OverloadGuard::guestCeilingInForce();
        return inForce > 0 ? inForce : RemoteIdentity::guestCeilingMB();
    };
    s.isGuestProcess = [](const GuestJob& job) {
        // Pids 0 and 1 can be no guest. Beyond that the pid alone proves nothing after a restart,
        // as the system may have given it to another program, so the command line has to match
        // too. One that cannot be read counts as no guest, and recover then leaves the process
        // alone.
        if (job.pid < 2) return false;
        const std::optional<std::vector<std::string>> arguments = ProcFs::commandLine("/proc", job.pid);
        return arguments && GuestLaunch::isGuestCommand(*arguments, job.host);
    };
    s.scopeRunner = GuestLaunch::scopeRunner();
    return s;
}

std::shared_ptr<RunnerHost> RunnerHost::make(std::filesystem::path root, Seams seams) {
    return make(std::move(root), std::move(seams), Timing{});
}

std::shared_ptr<RunnerHost> RunnerHost::make(std::filesystem::path root, Seams seams, Timing timing) {
    // The host has to be owned by a shared_ptr: start, handle and the timers call weak_from_this
    // or shared_from_this. For the same reason start is a separate call, since neither works
    // inside the constructor.
    return std::shared_ptr<RunnerHost>(new RunnerHost(std::move(root), std::move(seams), timing));
}

RunnerHost::RunnerHost(std::filesystem::path root, Seams seams, Timing timing)
    : root_(std::move(root)), seams_(std::move(seams)), timing_(timing), hostTag_(RunnerWorkFolders::hostTag(root_)) {}

RunnerHost::~RunnerHost() = default;

// Runs `work` on the queue and returns when it is done. Called on the queue itself it runs at
// once, because waiting there for a task further back in the same queue would block it. Capturing
// by reference works because this frame stays until the task has finished.
void RunnerHost::sync(const std::function<void()>& work) {
    if (queue_->runsHere()) {
        work();
        return;
    }
    std::promise<void> done;
    queue_->post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void RunnerHost::start() {
    if (seams_.scopeRunner.empty())
        VantorStore::log({Clock::now(), "remote", "runner_no_scope", 0, "runner",
                          "no user service manager: guest jobs get no scope, the looks alone keep their memory ceiling"});
    // Runs before the first sweep is posted: `recovering_` is then already set and the manifests
    // of cut-off jobs are gone before the sweep and any later job.start look at the work folders.
    recover();
    std::weak_ptr<RunnerHost> weak = weak_from_this();
    queue_->post([weak] {
        if (auto self = weak.lock()) {
            self->cleanupRunning_ = true;
            self->cleanUp();
        }
    });
}

// Hands the message to the queue, where `job_` and the job's phase are read and changed without a
// lock. The strong pointer keeps the host alive until the message is handled.
void RunnerHost::handle(const TermMessage& message, const Channel& channel, const std::string& peerKey) {
    queue_->post([self = shared_from_this(), message, channel, peerKey] { self->dispatch(message, channel, peerKey); });
}

void RunnerHost::receiveBytes(const std::string& stream, std::string bytes, const std::string& peerKey) {
    queue_->post([self = shared_from_this(), stream, bytes = std::move(bytes), peerKey] {
        auto parsed = RunnerStream::parse(stream);
        // Bytes that do not fit the current job are dropped without an answer. After a job has
        // failed, the sender may still have a window of pieces on the way, and these end here. The
        // key is compared as well as the id, so another device that knows the id cannot add to the
        // job.
        const auto& job = self->job_;
        if (!parsed || parsed->second != RunnerStream::Kind::input || !job || job->id() != parsed->first ||
            job->key != peerKey || job->phase != GuestJobState::Phase::receiving)
            return;
        self->takeBytes(bytes, job);
    });
}

void RunnerHost::linkClosed(const Channel& channel) {
    queue_->post([self = shared_from_this(), channel] {
        std::shared_ptr<GuestJobState> job = self->job_;
        if (!job) return;
        {
            std::lock_guard lock(job->mutex);
            // After a reattach the old link's close can arrive late; it must not cut the new link
            // off, so only the close of the link in use counts. The channel is read under the
            // job's mutex, as in stop.
            if (job->channel != channel) return;
        }
        // A job still receiving cannot be taken up again, since attach turns that phase away, so
        // it goes at once. A running or ended job stays, detached, until the host reattaches or
        // its lease runs out.
        if (job->phase == GuestJobState::Phase::receiving) self->drop(job);
        else job->detach();
    });
}

void RunnerHost::dispatch(const TermMessage& m, const Channel& channel, const std::string& key) {
    if (!seams_.permitted(key)) return reply(channel, errorAnswer(m.op, "not allowed"));
    auto quiet = [](std::string_view) {};
    // Finds the job only when both id and key match. A device asking about another device's job
    // gets the same answer as for a job that does not exist.
    auto current = [&](const std::string& id) { return job_ && job_->id() == id && job_->key == key ? job_ : nullptr; };
    if (m.op == RemoteOp::runnerOffer) {
        // The sensors and the capability probe run on a thread of their own, so a slow one does
        // not hold up the messages and bytes of a running job on the queue.
        std::thread([self = shared_from_this(), channel] { self->answerOffer(channel); }).detach();
    } else if (m.op == RemoteOp::jobStart) {
        auto start = RemotePayload::payload<RunnerJobStart>(m, quiet);
        if (!start) return reply(channel, errorAnswer(RemoteOp::jobStart, "bad job.start"));
        startJob(*start, channel, key);
    } else if (m.op == RemoteOp::jobFile) {
        auto file = RemotePayload::payload<RunnerJobFile>(m, quiet);
        if (file)
            if (auto job = current(file->id)) takeFile(*file, job);
    } else if (m.op == RemoteOp::jobSent) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        if (ref)
            if (auto job = current(ref->id)) allSent(job);
    } else if (m.op == RemoteOp::jobLease) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        if (!ref) return;
        if (auto job = current(ref->id)) {
            job->lastLease = seams_.clock();
            reply(channel, RemotePayload::message(RemoteOp::jobLease, paceReport(job)));
        } else {
            // Tells the host outright that the job is gone, for example after this program
            // restarted, instead of leaving its lease unanswered.
            reply(channel, RemotePayload::message(RemoteOp::jobExit,
                                                  bareExit(ref->id, RunnerOutcome::lost, "this Mac no longer has the job")));
        }
    } else if (m.op == RemoteOp::jobCancel) {
        auto ref = RemotePayload::payload<RunnerJobRef>(m, quiet);
        if (!ref) return;
        if (auto job = current(ref->id)) cancel(job);
        else reply(channel, RemotePayload::message(RemoteOp::jobExit, bareExit(ref->id, RunnerOutcome::lost, std::nullopt)));
    } else if (m.op == RemoteOp::jobAttach) {
        auto a = RemotePayload::payload<RunnerJobAttach>(m, quiet);
        if (a) attach(*a, channel, key);
    } else {
        reply(channel, errorAnswer(m.op, "unknown op " + m.op));
    }
}

// Runs off the queue and therefore does not touch `job_`: whether another job is in hand is
// checked by startJob. What it shares with other threads is the capability cache, which has its
// own lock.
void RunnerHost::answerOffer(const Channel& channel) {
    LendState state = LendRule::state(seams_.lendInputs());
    std::vector<std::string> caps = capabilities();
    // A simulator service found not answering is not offered until that finding is old.
    if (std::optional<SimHealth> health = SimHealth::load(); health && health->believedDown(seams_.now()))
        std::erase(caps, std::string("simulator"));
    RunnerOfferReply offer = RunnerOfferReply::make(state.free, std::string(rawValue(state.reason)), caps,
                                                    seams_.machineName(), Term::TermPaths::appVersion(), seams_.guestCeilingMB());
    reply(channel, RemotePayload::message(RemoteOp::runnerOffer, offer));
}

std::vector<std::string> RunnerHost::capabilities() {
    {
        // The lock is let go while probing, so offers that come meanwhile do not wait on it. Two
        // of them may then both probe, and the later one to finish fills the cache. An answer
        // younger than `timing_.capabilities` seconds is given again without probing.
        std::lock_guard lock(capsLock_);
        if (capsCache_ && seams_.clock() - capsCache_->second < timing_.capabilities) return capsCache_->first;
    }
    std::vector<std::string> found = seams_.capabilities();
    std::lock_guard lock(capsLock_);
    capsCache_ = {found, seams_.clock()};
    return found;
}

// Checks the whole request before it changes anything: up to the making of the work folder, a
// refusal leaves the disk and an ended job still held for its host as they were. The new job takes
// the old one's place only after that.
void RunnerHost::startJob(const RunnerJobStart& start, const Channel& channel, const std::string& key) {
    auto refuse = [&](const std::string& reason) {
        reply(channel, RemotePayload::message(RemoteOp::jobRefused, RunnerJobRefused{start.id, reason}));
    };
    if (!isRunnerJobID(start.id)) return refuse("bad job id");
    // A job that has ended does not count as busy. It is kept only so its host can fetch the
    // result, and it gives way to a new job further down.
    if (job_ && job_->phase != GuestJobState::Phase::ended) return refuse("busy with another job");
    if (recovering_) return refuse("still ending a job left from before Tavrin Kelvane restarted");
    if (!RunnerWorkFolders::validRepoKey(start.repoKey)) return refuse("bad repository key");
    Snapshot::Manifest manifest;
    std::set<std::string> seen;
    for (const RunnerManifestEntry& e : start.manifest) {
        // The insert doubles as the check for duplicates: a second "a.txt" gives false and refuses
        // the job. Twice the same path would leave `entries`, which holds one entry a path, at
        // odds with the manifest list.
        if (!Snapshot::validRelativePath(e.path) || e.size < 0 || !seen.insert(e.path).second || holdsGitComponent(e.path))
            return refuse("bad path in the manifest: " + e.path);
        manifest.push_back({e.path, e.size, e.mode, e.sha256});
    }
    for (const std::string& p : start.artifacts)
        if (!Snapshot::validRelativePath(p)) return refuse("bad artefact path: " + p);
    if (std::optional<std::string> over = Snapshot::limitsExceeded(manifest)) return refuse(*over);
    // Read afresh, because the owner may have come back between the offer and this start.
    LendState state = LendRule::state(seams_.lendInputs());
    if (!state.free) return refuse("not free: " + std::string(rawValue(state.reason)));

    const std::string keyText = Remote::base64URLEncoded(key);
    const std::string repoName = RunnerWorkFolders::folderName(start.repoKey, key);
    try {
        RunnerWorkFolders::prepare(root_, repoName);
    } catch (const std::exception& e) {
        return refuse(std::string("cannot make the work folder: ") + e.what());
    }
    auto job = std::make_shared<GuestJobState>();
    job->start = start;
    job->key = key;
    job->keyText = keyText;
    job->hostName = seams_.deviceName(key);
    job->repo = root_ / repoName;
    job->work = job->repo / "work";
    if (job_) job_->detach();
    job_.reset();
    // Gives the paths that still have to be sent; the rest of the manifest is taken from what
    // earlier jobs left in the folder. It has to come before `manifest` is moved into the job, and
    // `entries` is filled from the job's own copy for the same reason.
    job->need = RunnerWorkFolders::reuse(manifest, job->repo, keyText);
    RunnerWorkFolders::writeMarker(job->repo, keyText, Clock::now());
    job->manifest = std::move(manifest);
    for (const Snapshot::ManifestEntry& e : job->manifest) job->entries[e.path] = e;
    // The lease starts to count here, before the timer is started, so the first tick measures
    // silence from this moment.
    job->lastLease = seams_.clock();
    job->attach(channel, 0, 0);
    job_ = job;
    startTimer();
    // Lists the needed paths in manifest order. The message goes out even when the list is empty:
    // the host then has nothing to send and can follow with job.sent.
    RunnerJobNeed need{start.id, {}};
    for (const Snapshot::ManifestEntry& e : job->manifest)
        if (job->need.contains(e.path)) need.paths.push_back(e.path);
    reply(channel, RemotePayload::message(RemoteOp::jobNeed, need));
}

// Takes the announcement of one file. Anything that departs from the need list or the manifest
// ends the whole job through fail, because a folder that differs from the manifest must not be
// built in. Announcements outside the receiving phase are ignored.
void RunnerHost::takeFile(const RunnerJobFile& file, const std::shared_ptr<GuestJobState>& job) {
    if (job->phase != GuestJobState::Phase::receiving) return;
    job->lastLease = seams_.clock();
    if (file.stream != RunnerStream::id(job->id(), RunnerStream::Kind::input)) return fail(job, file.path + ": wrong stream");
    // The stream id names the job and not the file, so takeBytes can only add what arrives to the
    // file announced last. A second announcement before that file is complete would mix the bytes
    // of two files.
    if (job->incoming) return fail(job, file.path + " came before " + job->incoming->path() + " was complete");
    auto entry = job->entries.find(file.path);
    // Refuses a file that was not needed, one that came already and one the manifest does not
    // know. The last test also guards the use of `entry` in the lines that follow.
    if (!job->need.contains(file.path) || job->received.contains(file.path) || entry == job->entries.end())
        return fail(job, file.path + " was not asked for");
    if (file.size != entry->second.size || file.mode != entry->second.mode)
        return fail(job, file.path + ": size or mode differs from the manifest");
    try {
        if (Snapshot::isLink(entry->second)) {
            // For a link the manifest's hash is that of its target text, so the target is compared
            // without touching the disk.
            if (!file.link || Crypto::sha256Hex(*file.link) != entry->second.sha256)
                return fail(job, file.path + ": the link differs from the manifest");
            // Placed after every file of the job: a link is judged against the folder
            // as the job finally has it.
            job->links.push_back({file.path, *file.link});
            // Counts as received although it is not placed yet, so that allSent finds the set
            // complete. It can still be refused there, when the links are placed and judged.
            job->received.insert(file.path);
            return;
        }
        auto incoming = std::make_unique<IncomingFile>(job->work, file.path, file.size, file.mode, entry->second.sha256);
        if (file.size > 0) {
            job->incoming = std::move(incoming);
        } else {
            // No bytes follow an empty file, so it has to be finished here. Left in `incoming` it
            // would wait for good, and the next announcement would fail the job.
            incoming->finish();
            job->received.insert(file.path);
        }
    } catch (const RunnerFiles::Refusal& e) {
        fail(job, e.what());
    }
}

// Bytes count as a sign of life like a lease does, so one large file may take longer than the
// lease to arrive as long as pieces keep coming.
void RunnerHost::takeBytes(std::string_view bytes, const std::shared_ptr<GuestJobState>& job) {
    job->lastLease = seams_.clock();
    if (!job->incoming) return fail(job, "bytes without a file");
    try {
        if (job->incoming->write(bytes)) {
            job->incoming->finish();
            // The path is read before `incoming` is reset, since the path belongs to the object
            // that goes.
            job->received.insert(job->incoming->path());
            job->incoming.reset();
        }
    } catch (const RunnerFiles::Refusal& e) {
        job->incoming.reset();
        fail(job, e.what());
    }
}

void RunnerHost::allSent(const std::shared_ptr<GuestJobState>& job) {
    if (job->phase != GuestJobState::Phase::receiving) return;
    job->lastLease = seams_.clock();
    // takeFile lets only needed paths into `received`, so equal sets mean that nothing is missing.
    // With `need` empty both sets are empty and the job starts straight away.
    if (!job->incoming && job->received == job->need) {
        // The links of earlier jobs left in place are judged again with this job's own.
        std::vector<std::string> standing;
        for (const Snapshot::ManifestEntry& e : job->manifest)
            if (Snapshot::isLink(e) && !job->need.contains(e.path)) standing.push_back(e.path);
        // One refused link is enough to end the job; the host is told the first.
        std::vector<RunnerFiles::RefusedLink> refused = RunnerFiles::placeLinks(job->links, job->work, standing);
        if (!refused.empty()) return fail(job, refused.front().refusal.what());
        // Saved only once the files and links stand as the manifest says. The failing paths return
        // before this, so a half-filled folder is not recorded as complete.
        RunnerWorkFolders::saveManifest(job->manifest, job->repo);
        return launch(job);
    }
    std::vector<std::string> missing;
    for (const std::string& p : job->need)
        if (!job->received.contains(p)) missing.push_back(p);
    // Names at most three: with five files missing, three are listed. A file cut off in the middle
    // is among the missing, since its path enters `received` only when it is finished.
    if (missing.size() > 3) missing.resize(3);
    std::string list;
    for (const std::string& p : missing) list += (list.empty() ? "" : ", ") + p;
    fail(job, "files missing: " + list);
}

// While files come there is no process to end, so the answer is immediate and the job goes. A
// running job is only told to stop here; it stays in its phase until its process has ended. For an
// ended job the exit is sent once more.
void RunnerHost::cancel(const std::shared_ptr<GuestJobState>& job) {
    job->lastLease = seams_.clock();
    switch (job->phase) {
    case GuestJobState::Phase::receiving:
        job->sendControl(RemotePayload::message(RemoteOp::jobExit, bareExit(job->id(), RunnerOutcome::stopped, std::nullopt)));
        drop(job);
        break;
    case GuestJobState::Phase::running:
        stopJob(job, RunnerOutcome::stopped, "stopped by the host");
        break;
    case GuestJobState::Phase::ended:
        sendExit(job);
        break;
    }
}

void RunnerHost::attach(const RunnerJobAttach& a, const Channel& channel, const std::string& key) {
    std::shared_ptr<GuestJobState> job = job_;
    if (!job || job->id() != a.id || job->key != key || job->phase == GuestJobState::Phase::receiving) {
        reply(channel, RemotePayload::message(RemoteOp::jobExit,
                                              bareExit(a.id, RunnerOutcome::lost, "this Mac no longer has the job")));
        return;
    }
    job->lastLease = seams_.clock();
    // The answer goes out before the channel is attached, so the host hears that the job runs
    // before output from its offsets reaches it.
    reply(channel, RemotePayload::message(RemoteOp::jobStarted, paceReport(job)));
    job->attach(channel, a.outOffset, a.errOffset);
    if (job->phase == GuestJobState::Phase::ended) sendExit(job);
}

// The exit is sent first because drop detaches the job from the channel the message needs.
void RunnerHost::fail(const std::shared_ptr<GuestJobState>& job, const std::string& reason) {
    job->sendControl(RemotePayload::message(RemoteOp::jobExit, bareExit(job->id(), RunnerOutcome::refused, reason)));
    drop(job);
}

void RunnerHost::drop(const std::shared_ptr<GuestJobState>& job) {
    job->incoming.reset();  // removes its temporary file
    job->detach();
    // Clears `job_` only if it is still this job, so a late call for an older one leaves its
    // successor in place.
    if (job_ == job) job_.reset();
}

// Arms one single tick. The flag keeps one chain going: a job started while the tick of the ended
// job before it is still pending joins that chain instead of adding a second. Seconds become whole
// milliseconds, so a check of 0.25 waits 250.
void RunnerHost::startTimer() {
    if (timerRunning_) return;
    timerRunning_ = true;
    std::weak_ptr<RunnerHost> weak = weak_from_this();
    queue_->after(std::chrono::milliseconds(static_cast<long>(timing_.check * 1000)), [weak] {
        if (auto self = weak.lock()) {
            self->timerRunning_ = false;
            self->tick();
        }
    });
}

// One supervision step on the queue. For a running job the tests stand in order of precedence:
// silence, time limit, permission, then the look at the machine. At most one of them acts in a
// tick, and the timer is armed again only while a job is held.
void RunnerHost::tick() {
    std::shared_ptr<GuestJobState> job = job_;
    if (!job) return;
    const double now = seams_.clock();
    const double silence = now - job->lastLease;
    const std::string leaseText = std::to_string(static_cast<long long>(timing_.lease));
    switch (job->phase) {
    case GuestJobState::Phase::receiving:
        if (silence > timing_.lease) {
            job->sendControl(RemotePayload::message(
                RemoteOp::jobExit,
                bareExit(job->id(), RunnerOutcome::lost, "no word from the host for " + leaseText + " s while the files came")));
            drop(job);
        }
        break;
    case GuestJobState::Phase::running:
        if (silence > timing_.lease) {
            stopJob(job, RunnerOutcome::lost, "no lease from the host for " + leaseText + " s");
            job->detach();
        } else if (job->deadline && now > *job->deadline + job->pacer.pausedSeconds(asDate(now))) {
            // Time spent paused is added to the deadline. A job with its deadline at 3600 that was
            // paused for 600 seconds is stopped once the clock passes 4200.
            stopJob(job, RunnerOutcome::timedOut, "past its time limit");
        } else if (!seams_.permitted(job->key)) {
            stopJob(job, RunnerOutcome::owner, onOrOffName());
        } else if (now - job->lastLook >= timing_.giveBack || (!job->pacer.isPaused() && ownerTurnedActive(job))) {
            // A full look is due every `giveBack` seconds, and sooner when the owner turns active
            // while the job is not paused. Setting the time here makes the next regular look count
            // from this one, whichever of the two caused it.
            job->lastLook = now;
            look(job);
        }
        break;
    case GuestJobState::Phase::ended:
        // An ended job is kept for one lease after its host last spoke, so a host that lost the
        // link can reattach and still get the result.
        if (silence > timing_.lease) {
            job->detach();
            job_.reset();
        }
        break;
    }
    if (job_) startTimer();
}

// Builds the state sent with leases, reattaches and pace changes. The pause reason is absent while
// the job runs, and the total is absent while it is zero.
RunnerJobRef RunnerHost::paceReport(const std::shared_ptr<GuestJobState>& job) const {
    RunnerJobRef ref{job->id(), {}, {}};
    if (auto reason = job->pacer.pauseReason()) ref.paused = *reason == GuestPacer::PauseReason::heat ? "heat" : "owner";
    double total = job->pacer.pausedSeconds(asDate(seams_.clock()));
    if (total > 0) ref.pausedSeconds = total;
    return ref;
}

// Looks once at the job and the machine: memory first, then the owner's and the heat's claims
// through the pacer. Memory comes first because a job over its ceiling is ended even when it is
// paused or about to be.
void RunnerHost::look(const std::shared_ptr<GuestJobState>& job) {
    if (job->forced || job->pid < 2) return;
    const JobQueue::ParentTable parents = JobQueue::parentTable();
    // The guest command and what it started, not the `run` process that holds its turn.
    std::vector<std::int32_t> descendants = JobQueue::processTree(job->pid, parents);
    std::erase(descendants, job->pid);
    // Taken together with the list of processes: pid and start time together name one process,
    // which a pid alone does not once the system hands it out again.
    const JobProbe::StartTimes starts = JobProbe::startTimes(descendants);
    // In a scope the kernel keeps the ceiling and this look reads what it did; without one
    // this look is the ceiling.
    const std::int64_t ceiling = seams_.guestCeilingMB();
    std::optional<GuestLaunch::ScopeMemory> scope;
    if (!job->unit.empty()) {
        Cgroups::Roots roots;
        if (job->cgroup.empty()) {
            std::optional<std::string> where = Cgroups::of(roots, job->pid);
            // An early look may find the process still in another group, so the path is kept only
            // when it ends in the job's own scope. Once kept it is not looked up again, and the
            // scope is therefore logged once.
            if (where && where->ends_with("/" + job->unit + ".scope")) {
                job->cgroup = *where;
                logScope(job, roots);
            }
        }
        if (!job->cgroup.empty()) scope = GuestLaunch::scopeMemory(roots, job->cgroup);
        // The kernel has already killed something in the scope, so usage may be back under the
        // ceiling by now; the count still shows it.
        if (scope && scope->oomKills > 0 && ceiling >= 1) {
            job->memoryCeilingMB = ceiling;
            return stopJob(job, RunnerOutcome::owner,
                           "a program of the job went over this Mac's " + std::to_string(ceiling) + " MB for guest jobs");
        }
    }
    const std::uint64_t held = scope ? scope->anon : seams_.footprint(descendants);
    // Compared in bytes: a ceiling of 2048 MB is 2147483648 bytes, and a job holding exactly that
    // goes on. Testing for at least 1 first also keeps a negative ceiling from turning into a huge
    // number in the cast.
    if (ceiling >= 1 && held > static_cast<std::uint64_t>(ceiling) * 1048576) {
        job->memoryCeilingMB = ceiling;
        return stopJob(job, RunnerOutcome::owner,
                       "the job took " + std::to_string(held / 1048576) + " MB, over this Mac's " + std::to_string(ceiling) +
                           " MB for guest jobs");
    }
    LendInputs inputs = seams_.lendInputs();
    if (inputs.displayAssertion && seams_.otherDisplayAssertion) {
        // A guest build that keeps the display awake is no call of the owner's.
        std::set<std::int32_t> roots = GuestJobs::pids();
        roots.insert(job->pid);
        inputs.displayAssertion = seams_.otherDisplayAssertion(GuestJobs::trees(roots, parents));
    }
    // The processes that still run as the ones found above.
    std::vector<std::int32_t> live;
    // Keeps the processes whose start time is known; zero counts as unknown. The `starts.at` calls
    // here and in pause rely on this, as they would throw for a pid without an entry.
    for (std::int32_t pid : descendants) {
        auto at = starts.find(pid);
        if (at != starts.end() && at->second != 0) live.push_back(pid);
    }
    const bool wasPaused = job->pacer.isPaused();
    // The memory held is handed over only while the job is paused; for a running job the pacer
    // gets 0.
    std::vector<GuestPacer::Action> actions = job->pacer.step(inputs, wasPaused ? held : 0, asDate(seams_.clock()));
    const bool paces = job->start.paces.value_or(false);
    for (const GuestPacer::Action& action : actions) {
        if (const auto* paused = std::get_if<GuestPacer::Pause>(&action)) {
            // A sender that does not follow pauses gets its job back instead.
            if (!paces)
                return stopJob(job, RunnerOutcome::owner,
                               paused->reason == GuestPacer::PauseReason::heat ? "too hot" : "the owner is back");
            pause(job, live, starts);
        } else if (std::holds_alternative<GuestPacer::Resume>(action)) {
            resume(job, live);
        } else if (const auto* back = std::get_if<GuestPacer::GiveBack>(&action)) {
            return stopJob(job, RunnerOutcome::owner, back->reason);
        }
    }
    // With an action this step, pause or resume has already dealt with the processes. What follows
    // is for a job that was paused before and stays so.
    const std::optional<GuestPacer::PauseReason> reason = job->pacer.pauseReason();
    if (!actions.empty() || !reason) return;
    const std::string word(rawValue(*reason));
    // Processes started since the pause stop too.
    std::vector<std::int32_t> newcomers;
    // Live processes not yet stopped: with 310 and 311 stopped and 310, 311 and 340 live, only 340
    // is new. It can be there because something ran on between the listing and the stop signals.
    for (std::int32_t pid : live)
        if (std::find(job->stopped.begin(), job->stopped.end(), pid) == job->stopped.end()) newcomers.push_back(pid);
    if (!newcomers.empty()) {
        stopProcesses(newcomers);
        for (std::int32_t pid : newcomers) {
            job->stopped.push_back(pid);
            job->stoppedStarts[pid] = starts.at(pid);
        }
        GuestJobs::setPaused(job->pid, job->stopped, word, Clock::now());
    }
    // Between owner and heat without an action: the new reason is shown and reported.
    if (wasPaused && job->lastPaceReason != word) {
        // Compares the pacer's word with the one paceReport last sent. The two spellings have to
        // agree, "heat" and "owner", or a paused job would be reported as changed on every look.
        JobQueue::setRemotePaused(job->pid, word);
        GuestJobs::setPaused(job->pid, job->stopped, word, Clock::now());
        sendPace(job);
    }
}

void RunnerHost::logScope(const std::shared_ptr<GuestJobState>& job, const Cgroups::Roots& roots) {
    // The ceilings are the service manager's to apply; what the kernel holds is logged.
    auto value = [&](std::string_view file) {
        std::optional<std::string> text;
        try {
            text = Cgroups::read(roots.cgroup, job->cgroup, file);
        } catch (const Cgroups::CgroupError&) {
        }
        // A file that cannot be read shows as "?", so the line is written in any case. The kernel
        // ends these files with a newline, which is cut off.
        std::string word = text.value_or("?");
        while (!word.empty() && (word.back() == '\n' || word.back() == ' ')) word.pop_back();
        return std::string(file) + " " + word;
    };
    VantorStore::log({Clock::now(), "remote", "runner_job_scope", job->pid, job->hostName,
                      job->unit + " \u00b7 " + value("memory.max") + " \u00b7 " + value("pids.max")});
}

// Asks the marked processes to end, waits out the grace and kills those that are still the same.
// It sleeps in between, so it belongs on a thread of its own and not on the queue.
void RunnerHost::endMarked(const std::string& prefix, double grace) {
    std::vector<std::int32_t> pids = GuestLaunch::marked(prefix);
    if (pids.empty()) return;
    JobProbe::StartTimes starts = JobProbe::startTimes(pids);
    std::vector<std::uint64_t> ticks;
    // A pid without a known start time gets 0, which keeps `ticks` in step with `pids`, entry for
    // entry.
    for (std::int32_t pid : pids) ticks.push_back(starts[pid]);
    JobQueue::terminate(pids, ticks);
    std::this_thread::sleep_for(std::chrono::duration<double>(grace));
    JobProbe::killIfStill(starts);
}

// Two passes, because during the first a process not yet stopped can wake one that is, as a shell
// does with its children. By the second pass those in the list have had their first signal.
void RunnerHost::stopProcesses(const std::vector<std::int32_t>& pids) {
    for (int pass = 0; pass < 2; ++pass)
        for (std::int32_t pid : pids) ::kill(pid, SIGSTOP);
}

// Stops the processes before it records and reports the pause. The start times are kept with the
// pids, so that resume and endStopped can tell these processes from later ones with the same
// numbers.
void RunnerHost::pause(const std::shared_ptr<GuestJobState>& job, const std::vector<std::int32_t>& live,
                       const JobProbe::StartTimes& starts) {
    const std::string word(rawValue(job->pacer.pauseReason().value_or(GuestPacer::PauseReason::owner)));
    stopProcesses(live);
    job->stopped = live;
    job->stoppedStarts.clear();
    for (std::int32_t pid : live) job->stoppedStarts[pid] = starts.at(pid);
    GuestJobs::setPaused(job->pid, live, word, Clock::now());
    JobQueue::setRemotePaused(job->pid, word);
    VantorStore::log({Clock::now(), "remote", "runner_job_pause", job->pid, job->hostName,
                      job->start.label + " \u00b7 " + word});
    sendPace(job);
}

// Wakes what is live now together with what was stopped before: a stopped process whose parent has
// gone may no longer be found in the tree, and left out here it would stay stopped.
void RunnerHost::resume(const std::shared_ptr<GuestJobState>& job, const std::vector<std::int32_t>& live) {
    // Only processes that are still the ones stopped: a pid taken since is left alone.
    std::set<std::int32_t> wake(live.begin(), live.end());
    for (std::int32_t pid : job->stopped) {
        auto at = job->stoppedStarts.find(pid);
        // A process stopped with start time 5000 whose pid now shows 9000 is another program and
        // is not signalled.
        if (at != job->stoppedStarts.end() && at->second != 0 && at->second == JobProbe::startTime(pid)) wake.insert(pid);
    }
    for (std::int32_t pid : wake) ::kill(pid, SIGCONT);
    job->stopped.clear();
    job->stoppedStarts.clear();
    GuestJobs::setPaused(job->pid, std::nullopt, std::nullopt, Clock::now());
    JobQueue::setRemotePaused(job->pid, std::nullopt);
    const double paused = job->pacer.pausedSeconds(asDate(seams_.clock()));
    VantorStore::log({Clock::now(), "remote", "runner_job_resume", job->pid, job->hostName,
                      job->start.label + " \u00b7 paused " + std::to_string(static_cast<long long>(paused)) + " s in all"});
    sendPace(job);
}

// Remembers the reason as it was sent, which is what look compares with. After a resume that is no
// reason at all.
void RunnerHost::sendPace(const std::shared_ptr<GuestJobState>& job) {
    RunnerJobRef report = paceReport(job);
    job->lastPaceReason = report.paused;
    job->sendControl(RemotePayload::message(RemoteOp::jobPace, report));
}

// Ends processes still held by a pause, which would otherwise stay behind stopped. The thread
// works on copies and holds neither host nor job, so both may go before it is done.
void RunnerHost::endStopped(const std::shared_ptr<GuestJobState>& job) {
    JobProbe::StartTimes held = std::move(job->stoppedStarts);
    job->stopped.clear();
    // A map that was moved from has no defined content, so it is cleared explicitly.
    job->stoppedStarts.clear();
    if (held.empty()) return;
    std::thread([held, grace = timing_.killGrace] {
        std::vector<std::int32_t> still;
        std::vector<std::uint64_t> ticks;
        JobProbe::StartTimes same;
        for (const auto& [pid, start] : held) {
            // Checked again on the thread, since time has passed since the pause. The survivors go
            // into `same` too, which lets the kill after the grace make the same comparison.
            if (start == 0 || JobProbe::startTime(pid) != start) continue;
            still.push_back(pid);
            ticks.push_back(start);
            same[pid] = start;
        }
        if (still.empty()) return;
        JobQueue::terminate(still, ticks);
        std::this_thread::sleep_for(std::chrono::duration<double>(grace));
        JobProbe::killIfStill(same);
    }).detach();
}

// Reports only the change from inactive to active: levels of no, yes, yes, no, yes give true at
// the second and the fifth call. An owner who simply stays active does not cause a look on every
// tick.
bool RunnerHost::ownerTurnedActive(const std::shared_ptr<GuestJobState>& job) {
    if (!seams_.ownerInputNow) return false;
    const bool active = seams_.ownerInputNow();
    const bool turned = active && !job->ownerActive;
    job->ownerActive = active;
    return turned;
}

// The first reason wins. The tick may come here again at every check while the process is ending,
// for example as long as the host stays silent, and those calls change nothing.
void RunnerHost::stopJob(const std::shared_ptr<GuestJobState>& job, RunnerOutcome outcome, const std::string& reason) {
    if (job->phase != GuestJobState::Phase::running || job->forced || job->pid < 2) return;
    job->forced = outcome;
    job->forcedReason = reason;
    // Ending can take the whole grace, so it runs off the queue, with copies of what it needs. The
    // unit is killed after the process tree, which also takes what has left the tree but not the
    // scope.
    std::thread([pid = job->pid, unit = job->unit, grace = timing_.killGrace] {
        JobProbe::end(pid, grace);
        if (!unit.empty()) GuestLaunch::killUnit(unit);
    }).detach();
}

void RunnerHost::cleanUp() {
    sweepNow();
    // Read after the sweep: once stop has cleared the flag, a call already waiting sweeps one last
    // time and arms no other.
    if (!cleanupRunning_) return;
    std::weak_ptr<RunnerHost> weak = weak_from_this();
    queue_->after(std::chrono::milliseconds(static_cast<long>(timing_.cleanup * 1000)), [weak] {
        if (auto self = weak.lock()) self->cleanUp();
    });
}

void RunnerHost::sweepNow() {
    std::set<std::string> inUse;
    // The folder of the job in hand is kept from the sweep, and that includes an ended job still
    // held for its host.
    if (job_) inUse.insert(job_->repo.filename().string());
    std::vector<std::string> removed = RunnerWorkFolders::sweep(root_, Clock::now(), seams_.hostAllowed, inUse);
    if (!removed.empty())
        VantorStore::log({Clock::now(), "remote", "runner_cleanup", 0, "runner",
                          std::to_string(removed.size()) + " work folders removed"});
}

void RunnerHost::recover() {
    // Read before anything is killed: these records are the only list here of what the earlier run
    // left. Without any there is nothing to wait for, and `recovering_` is not set.
    std::vector<GuestJob> recorded = GuestJobs::all();
    // A host stopped abruptly leaves its scopes: whatever escaped the tree ends with them.
    if (!seams_.scopeRunner.empty()) GuestLaunch::killUnits("tavrin-guest-" + hostTag_ + "-");
    if (recorded.empty()) return;
    // Set through the queue and waited for, so a job.start handled after start returns is refused
    // until the old processes are gone.
    sync([&] { recovering_ = true; });
    std::vector<std::int32_t> live;
    for (const GuestJob& g : recorded) {
        // The job was cut off while it could still change its files, so the saved manifest may no
        // longer describe the folder. The recorded name is checked first because it becomes part
        // of a path.
        if (g.repoKey && RunnerWorkFolders::validFolderName(*g.repoKey)) RunnerWorkFolders::removeManifest(root_ / *g.repoKey);
        if (g.pid > 1 && JobQueue::processAlive(g.pid) && seams_.isGuestProcess(g)) live.push_back(g.pid);
    }
    std::weak_ptr<RunnerHost> weak = weak_from_this();
    double grace = timing_.killGrace;
    std::thread([weak, recorded, live, grace, prefix = GuestLaunch::mark(GuestLaunch::unitName(hostTag_, ""))] {
        for (std::int32_t pid : live) JobProbe::end(pid, grace);
        endMarked(prefix, grace);
        std::set<std::int32_t> pids;
        for (const GuestJob& g : recorded) pids.insert(g.pid);
        // The records go only after the processes have been ended. Should this program stop in
        // between, the next start finds them and tries again.
        GuestJobs::remove(pids);
        for (const GuestJob& g : recorded)
            if (std::find(live.begin(), live.end(), g.pid) != live.end())
                VantorStore::log({Clock::now(), "remote", "runner_job_end", g.pid, g.host,
                                  g.label + " \u00b7 left by a term host that stopped"});
        // The flag belongs to the queue, so the thread posts the change. Weak pointers throughout
        // let the host go while old jobs are still ending.
        if (auto self = weak.lock()) self->queue_->post([weak] {
                if (auto s = weak.lock()) s->recovering_ = false;
            });
    }).detach();
}

void RunnerHost::stop(double wait) {
    std::shared_ptr<GuestJobState> job;
    sync([&] {
        cleanupRunning_ = false;
        stopping_ = true;
        if (!job_) return;
        if (job_->phase == GuestJobState::Phase::receiving) {
            job_->sendControl(RemotePayload::message(
                RemoteOp::jobExit, bareExit(job_->id(), RunnerOutcome::lost, "Tavrin Kelvane on this Mac is stopping")));
            drop(job_);
        } else if (job_->phase == GuestJobState::Phase::running) {
            // A reason set earlier is kept, so a job already stopped for its time limit is not
            // reported as stopped by the shutdown. Setting `forced` here also turns later stopJob
            // calls into no-ops; the ending itself is done below, on the caller's thread.
            if (!job_->forced) {
                job_->forced = RunnerOutcome::owner;
                job_->forcedReason = "Tavrin Kelvane on this Mac is stopping";
            }
            job = job_;
        }
    });
    if (!job || job->pid < 2) return;
    std::vector<std::int32_t> tree = JobQueue::processTree(job->pid, JobQueue::parentTable());
    // Taken before the first signal, so the kill after the wait reaches only processes that were
    // in the tree now.
    JobProbe::StartTimes starts = JobProbe::startTimes(tree);
    std::vector<std::uint64_t> ticks;
    for (std::int32_t pid : tree) ticks.push_back(JobProbe::startTime(pid));
    JobQueue::terminate(tree, ticks);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    std::unique_lock lock(job->mutex);
    // The condition is tested before waiting as well, so an exit sent earlier returns at once, and
    // a wakeup for another reason does not end the wait.
    job->changed.wait_until(lock, until, [&] { return job->exitSent; });
    if (job->exitSent) return;
    // Let go before the kill, since the same mutex is locked again further down to read the
    // channel.
    lock.unlock();
    // No exit went out in time, so the rest is done here: the processes and the scope are ended,
    // then the record and the manifest are removed, as the folder was left in the middle of a job.
    JobProbe::killIfStill(starts);
    if (!job->unit.empty()) GuestLaunch::killUnit(job->unit);
    GuestJobs::remove(job->pid);
    RunnerWorkFolders::removeManifest(job->repo);
    std::promise<void> sent;
    bool waiting = false;
    {
        std::lock_guard guard(job->mutex);
        if (job->channel) {
            waiting = true;
            job->channel->send(TermFrame::control(RemotePayload::message(
                                   RemoteOp::jobExit, bareExit(job->id(), RunnerOutcome::owner,
                                                               "Tavrin Kelvane on this Mac is stopping"))),
                               [&sent] { sent.set_value(); });
        }
    }
    if (waiting) sent.get_future().wait_for(std::chrono::milliseconds(500));
}
