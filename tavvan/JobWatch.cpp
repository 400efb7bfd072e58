/*
 * Runs timed passes over one running job: a limit check, a look at its activity, and a check for
 * its first load. JobWatch holds the state and Watcher owns the timers; start() has to finish
 * before the timers exist, because the passes read the clock it creates. Limit checks share the
 * limit queue with stop decisions, while looks and load checks each have a serial queue of their
 * own. A look that finds a reason to stop posts stopJob to the limit queue, and only the caller
 * whose reason Stop records goes on to end the tree.
 */
#include "tavvan/JobWatch.hpp"

#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/GuardedPass.hpp"

#include <algorithm>
#include <cmath>

namespace QueueWaiter {

namespace {

constexpr double noLimitLook = 30.0;

}  // namespace

WatchSchedule schedule(double limit) {
    WatchSchedule s;
    if (limit > 0) {
        // A limit of 10 gives looks every 2.5 s, a first limit check at 5 s and more every 2.5 s;
        // a limit of 2 gives 1, 2 and 1. From 120 up the values stay at 30, 5 and 5.
        s.lookEvery = std::clamp(limit / 4, 1.0, noLimitLook);
        s.limitFirst = std::min(limit, 5.0);
        s.limitEvery = std::min(std::max(limit * 0.25, 1.0), 5.0);
    } else {
        s.lookEvery = noLimitLook;
    }
    return s;
}

std::string silentDetail(double silentSeconds, std::int64_t waiting) {
    // The cast drops the fraction, so 1799 s reads as 29 min.
    auto minutes = static_cast<std::int64_t>(silentSeconds / 60);
    return std::to_string(minutes) + " min with no CPU, disk or output while " + std::to_string(waiting) +
           (waiting == 1 ? " job" : " jobs") + " waited";
}

JobWatch::JobWatch(std::int32_t pid, Supervision supervision, std::shared_ptr<Stop> stop, std::shared_ptr<Flag> ended,
                   SerialQueue& limitQueue, WatchSources sources)
    : pid_(pid),
      supervision_(std::move(supervision)),
      ticket_(supervision_.ticket.value_or("")),
      stop_(std::move(stop)),
      ended_(std::move(ended)),
      limitQueue_(limitQueue),
      sources_(std::move(sources)) {}

std::optional<std::int64_t> JobWatch::limitSeconds() const {
    if (!(supervision_.limit > 0)) return std::nullopt;
    // The cap comes before the cast, since converting a double beyond the integer's range is
    // undefined.
    return static_cast<std::int64_t>(std::min(supervision_.limit, QueueGuardSettings::maxLimit));
}

void JobWatch::start() {
    // The job shares these streams with the tool. The test is on the optional, not the size, so an
    // output file that is still empty is kept.
    for (int fd : {1, 2})
        if (sources_.fileSize(fd)) outputFDs_.push_back(fd);
    guarded([&] { JobQueue::report(ticket_, std::nullopt, limitSeconds()); });
    clock_.emplace(sources_.uptime());
    kernelStart_ = sources_.startTime(pid_);
}

void JobWatch::checkLimit() {
    if (!(supervision_.limit > 0) || stop_->reason() || ended_->value()) return;
    double now = sources_.uptime();
    if (clock_->running(now) < supervision_.limit) return;
    if (stop_->record(QueueRecord::Result::timedOut, "", now)) sources_.end(pid_, stopGrace);
}

void JobWatch::look() {
    if (stop_->reason() || ended_->value()) return;
    JobProbe::TreeSample taken = sources_.sample(pid_, outputFDs_);
    const JobActivitySample& sample = taken.sample;

    guarded([&] {
        VantorSnapshot snapshot = sources_.snapshot();
        JobQueue::notePeak(ticket_, JobLoad::of(snapshot, SimLedger::current(sources_.now())));
    });
    // A job that keeps its simulators has no names box: nothing to shut down afterwards.
    if (supervision_.names) guarded([&] { noteSimulatorUse(taken.tree); });

    // Time the job spent held does not count towards its limit.
    if (lastLook_ && (lastLook_->stopped || sample.stopped))
        clock_->addHeld(std::clamp(sample.uptime - lastLook_->uptime, 0.0, maxHeldStep));
    lastLook_ = sample;
    activity_.add(sample);
    const double silent = activity_.silent;

    // Comes before the exits below, so that a guest's silence is reported too, although silence
    // never stops a guest.
    reportSilence(silent, sources_.settings());

    if (supervision_.quietOK || supervision_.guest || sample.stopped) return;
    QueueGuardSettings settings = sources_.settings();
    if (settings.simulatorCheck) guarded([&] { considerProbe(taken.tree, silent); });
    if (!(settings.stopSilentMinutes > 0 && silent >= settings.stopSilentMinutes * 60.0)) return;
    std::optional<std::int64_t> waiting = guarded([&]() -> std::optional<std::int64_t> {
        if (!holdsBackWaitingJob(settings)) return std::nullopt;
        return JobQueue::waitingBehind(JobQueue::current(sources_.now()));
    });
    if (!waiting) return;
    std::string detail = silentDetail(silent, *waiting);
    // The shared pointer keeps this object alive until the queued stop has run, even if the
    // Watcher is gone by then.
    limitQueue_.async([self = shared_from_this(), detail] { self->stopJob(QueueRecord::Result::stoppedSilent, detail); });
}

void JobWatch::reportSilence(double silent, const QueueGuardSettings& settings) {
    if (!supervision_.quietOK && settings.silentMinutes > 0 && silent >= settings.silentMinutes * 60.0) {
        auto seconds = static_cast<std::int64_t>(silent);
        // One report per whole minute: after one at 600 s, 630 s is skipped and 660 s is sent.
        if (silenceReported_ && *silenceReported_ / 60 == seconds / 60) return;
        guarded([&] { JobQueue::report(ticket_, seconds, limitSeconds()); });
        silenceReported_ = seconds;
    } else if (silenceReported_) {
        // Withdraws the earlier report once, when the job is active again or the setting is turned
        // off.
        guarded([&] { JobQueue::report(ticket_, std::nullopt, limitSeconds()); });
        silenceReported_.reset();
    }
}

bool JobWatch::holdsBackWaitingJob(const QueueGuardSettings& settings) const {
    VantorSnapshot snapshot = sources_.snapshot();
    const Assessment& assessment = snapshot.assessment;
    // The recommended number of parallel jobs stands in when the assessment has no admission
    // slots.
    std::int64_t slots = assessment.admissionSlots.value_or(assessment.recommendedParallelJobs);
    Date now = sources_.now();
    std::vector<QueueTicket> tickets = JobQueue::current(now);
    std::optional<SimHealth> health = SimHealth::load();
    // With no health record the simulators count as up, and with no ledger no outside slots are
    // taken.
    bool simulatorsDown = health && health->believedDown(now);
    std::optional<SimLedger> ledger = SimLedger::load();
    std::int64_t outside = ledger ? ledger->takenSlots(std::nullopt, now) : 0;
    return JobQueue::blocks(ticket_, tickets, slots, JobQueue::hardLimit(assessment), now, simulatorsDown,
                            settings.simulatorJobs, outside);
}

bool JobWatch::noteLoadSeen() {
    if (stop_->reason() || ended_->value()) return true;
    JobProbe::TreeSample taken = sources_.sample(pid_, {});
    ++seenPasses_;
    bool seen = false;
    // The counters are unsigned, so a total that fell must not reach the subtraction, where it
    // would wrap to a huge value.
    if (lastSeen_ && taken.sample.cpuNanos > lastSeen_->cpuNanos) {
        double cpu = static_cast<double>(taken.sample.cpuNanos - lastSeen_->cpuNanos) / 1e9;
        double elapsed = std::max(taken.sample.uptime - lastSeen_->uptime, 1.0);
        // Over 5 s, 2.5 s of CPU time is enough.
        seen = cpu >= elapsed / 2;  // half a core
    }
    lastSeen_ = taken.sample;
    if (!seen) seen = sources_.footprint(taken.tree) >= seenFootprint;
    if (seen) {
        // Marked once: a failed mark is tried again at the next pass.
        return !guarded([&] {
            JobQueue::markLoadSeen(ticket_);
            return true;
        });
    }
    // Pass 17 gives 85 and goes on; pass 18 gives 90 and ends the timer.
    return seenPasses_ * seenEvery < seenFor;
}

void JobWatch::stopJob(QueueRecord::Result reason, const std::string& detail) {
    // Without a start time a reused pid could not be told apart, so such a job is not stopped from
    // here.
    if (kernelStart_ == 0 || ended_->value()) return;
    if (sources_.startTime(pid_) != kernelStart_) return;
    // Tested before the record, so a stop dropped here leaves the reason free for a later
    // decision.
    if (sources_.sample(pid_, {}).sample.stopped) return;
    if (stop_->record(reason, detail, sources_.uptime())) sources_.end(pid_, stopGrace);
}

Watcher::Watcher(std::shared_ptr<JobWatch> watch, double limit, SerialQueue& limitQueue) : watch_(std::move(watch)) {
    // A plain pointer is enough, as watch_ outlives the timers that use it.
    JobWatch* job = watch_.get();
    WatchSchedule times = schedule(limit);
    if (limit > 0)
        timers_.push_back(std::make_unique<RepeatingTimer>(limitQueue, times.limitFirst, times.limitEvery, [job] {
            guarded([job] { job->checkLimit(); });
            return true;
        }));
    timers_.push_back(std::make_unique<RepeatingTimer>(seen_, seenEvery, seenEvery, [job] {
        return guarded([job] { return job->noteLoadSeen(); });
    }));
    // The zero delay makes the first look at once, which gives later looks a sample to compare
    // with.
    timers_.push_back(std::make_unique<RepeatingTimer>(look_, 0.0, times.lookEvery, [job] {
        guarded([job] { job->look(); });
        return true;
    }));
}

// The timers go first because their passes use the queues and the watch.
Watcher::~Watcher() { timers_.clear(); }

void Watcher::cancel() {
    for (const auto& timer : timers_) timer->cancel();
}

std::unique_ptr<Watcher> watch(std::int32_t pid, const Supervision& supervision, std::shared_ptr<Stop> stop,
                               std::shared_ptr<Flag> ended, SerialQueue& limitQueue, WatchSources sources) {
    // look() calls shared_from_this(), which needs an object owned by a shared pointer.
    auto job = std::make_shared<JobWatch>(pid, supervision, std::move(stop), std::move(ended), limitQueue,
                                          std::move(sources));
    job->start();
    return std::make_unique<Watcher>(job, supervision.limit, limitQueue);
}

}  // namespace QueueWaiter
