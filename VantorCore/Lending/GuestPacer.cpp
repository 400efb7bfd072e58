/*
 * Decides, one call to `step` at a time, whether a lent job keeps running, pauses, resumes or is
 * given back. `step` first tests the conditions that end the loan in either mode, then hands over
 * to the handler for running, heat-paused or owner-paused. An empty result means nothing new has
 * to be done, though the pause reason may still have changed. The handlers share `mode`, the pause
 * counters and the list of ended heat pauses, which `beginPause` and `endPause` keep in step.
 */
#include "VantorCore/Lending/GuestPacer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Seconds without input below which the owner counts as here; fixed, not one of the limits.
constexpr double ownerIdle = 60.0;

constexpr std::uint64_t bytesPerMB = 1048576;

constexpr std::string_view ownerIsBack = "the owner is back";

Date secondsBefore(Date now, double seconds) {
    return now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

std::vector<GuestPacer::Action> one(GuestPacer::Action action) { return {std::move(action)}; }

std::vector<GuestPacer::Action> giveBack(std::string_view reason) { return one(GuestPacer::GiveBack{std::string(reason)}); }

// Whole megabytes, rounded down: 1572864 bytes read as "1 MB".
std::string memoryHeldText(std::uint64_t bytes) {
    return "the paused job holds " + std::to_string(bytes / bytesPerMB) + " MB";
}

std::string heatTimeText(double longestCool) {
    return "too hot for " + std::to_string(static_cast<std::int64_t>(std::trunc(longestCool / 60))) + " min";
}

}  // namespace

const GuestPacer::Limits GuestPacer::standard{};

GuestPacer::GuestPacer() : GuestPacer(Limits{}) {}

GuestPacer::GuestPacer(const Limits& limits) : limits(limits) {}

std::string_view rawValue(GuestPacer::PauseReason reason) {
    return reason == GuestPacer::PauseReason::heat ? "heat" : "owner";
}

std::optional<GuestPacer::PauseReason> GuestPacer::pauseReason() const {
    if (const auto* paused = std::get_if<Paused>(&mode)) return paused->reason;
    return std::nullopt;
}

// Ended pauses plus the one still open; an open pause that starts after `now` adds zero instead of
// taking time away.
double GuestPacer::pausedSeconds(Date now) const {
    double total = pausedDone;
    if (const auto* paused = std::get_if<Paused>(&mode)) total += std::max(0.0, Clock::secondsBetween(paused->since, now));
    return total;
}

// A locked screen counts as away even with fresh input, and exactly 60 idle seconds already count
// as away.
bool GuestPacer::ownerHere(const LendInputs& inputs) { return inputs.idleSeconds < ownerIdle && !inputs.screenLocked; }

// Has to run before `beginPause` when one pause follows another, since `beginPause` overwrites
// `mode` and the earlier pause's time would be lost. Does nothing while running.
void GuestPacer::endPause(Date now) {
    const auto* paused = std::get_if<Paused>(&mode);
    if (paused == nullptr) return;
    pausedDone += std::max(0.0, Clock::secondsBetween(paused->since, now));
    if (paused->reason == PauseReason::heat) heatPauses.push_back(Span{paused->since, now});
    mode = Running{};
}

void GuestPacer::beginPause(PauseReason reason, Date since) {
    if (reason == PauseReason::owner) {
        ownerPauses += 1;
    } else {
        heatPauseCount += 1;
    }
    mode = Paused{reason, since};
}

// Conditions under which the job goes back at once, whether it runs or is paused.
std::optional<std::string> GuestPacer::giveBackCheck(const LendInputs& in) const {
    if (!in.lidOpen) return "the lid was closed";
    if (!in.onAC) return "on battery";
    if (in.displayAssertion) return "a call or a video";
    if (in.memoryPressure == MemoryPressureLevel::critical) return "memory critical";
    if (in.ownQueueBusy) return "this Mac's own AI work";
    if (in.thermal == Thermal::critical) return "too hot";
    return std::nullopt;
}

std::vector<GuestPacer::Action> GuestPacer::step(const LendInputs& inputs, std::uint64_t pausedBytes, Date now) {
    // Spans that ended before the window can no longer add to the heat share, so dropping them
    // keeps the list short.
    std::erase_if(heatPauses,
                  [&](const Span& span) { return Clock::secondsBetween(span.end, now) > limits.heatWindow; });

    if (auto reason = giveBackCheck(inputs)) return giveBack(*reason);

    const auto* paused = std::get_if<Paused>(&mode);
    if (paused == nullptr) return stepRunning(inputs, now);

    if (inputs.memoryPressure != MemoryPressureLevel::normal) return giveBack("memory pressure while paused");
    if (pausedBytes > limits.pausedBytes) return giveBack(memoryHeldText(pausedBytes));
    // `since` is passed by value because the handlers replace `mode`, which `paused` points into.
    if (paused->reason == PauseReason::heat) return stepHeat(inputs, paused->since, now);
    return stepOwner(inputs, paused->since, now);
}

std::vector<GuestPacer::Action> GuestPacer::stepRunning(const LendInputs& inputs, Date now) {
    // The owner is tested before heat, so a hot machine in use gets an owner pause.
    if (ownerHere(inputs)) {
        if (ownerPauses >= limits.maxOwnerPauses) return giveBack(ownerIsBack);
        // The pause counts from the owner's last input, never from later than now.
        beginPause(PauseReason::owner, secondsBefore(now, std::max(0.0, inputs.idleSeconds)));
        return one(Pause{PauseReason::owner});
    }
    if (inputs.thermal >= Thermal::serious) {
        beginPause(PauseReason::heat, now);
        return one(Pause{PauseReason::heat});
    }
    return {};
}

std::vector<GuestPacer::Action> GuestPacer::stepHeat(const LendInputs& inputs, Date since, Date now) {
    double elapsed = Clock::secondsBetween(since, now);
    if (ownerHere(inputs)) {
        if (ownerPauses >= limits.maxOwnerPauses) return giveBack(ownerIsBack);
        // The job stays stopped; only the reason changes.
        endPause(now);
        beginPause(PauseReason::owner, secondsBefore(now, std::clamp(inputs.idleSeconds, 0.0, ownerIdle)));
        return {};
    }
    // Tested before cooling, so a job that reaches this limit goes back even if the machine has
    // just cooled.
    if (elapsed >= limits.longestCool) return giveBack(heatTimeText(limits.longestCool));
    // Nominal resumes at once; fair must also have waited `coolAtLeast`, which keeps a barely
    // cooler machine from restarting too soon.
    bool cooled = inputs.thermal == Thermal::nominal || (inputs.thermal == Thermal::fair && elapsed >= limits.coolAtLeast);
    if (!cooled) return {};
    endPause(now);
    // Runs after `endPause` so that the pause just ended is counted too.
    if (heatSecondsInWindow(now) > limits.heatShare * limits.heatWindow) return giveBack("too hot too often");
    return one(Resume{});
}

std::vector<GuestPacer::Action> GuestPacer::stepOwner(const LendInputs& inputs, Date since, Date now) {
    double elapsed = Clock::secondsBetween(since, now);
    if (inputs.screenLocked) return afterOwnerLeft(inputs, now);
    // The owner's last input came more than `shortTouch` after the pause began: working again.
    if (elapsed - inputs.idleSeconds > limits.shortTouch) return giveBack(ownerIsBack);
    // Comes before the grace test: an owner who has been quiet long enough when the grace runs out
    // gets a resume, not a give-back.
    if (inputs.idleSeconds >= limits.quietToResume) return afterOwnerLeft(inputs, now);
    if (elapsed >= limits.ownerGrace) return giveBack(ownerIsBack);
    return {};
}

// Ends an owner pause; a machine that is still hot keeps the job stopped as a heat pause.
std::vector<GuestPacer::Action> GuestPacer::afterOwnerLeft(const LendInputs& inputs, Date now) {
    endPause(now);
    if (inputs.thermal >= Thermal::serious) {
        beginPause(PauseReason::heat, now);
        // The job is already stopped, so no action is sent; the heat pause starts its own clock at
        // `now`.
        return {};
    }
    return one(Resume{});
}

// Heat-paused seconds inside the window that ends at `now`.
double GuestPacer::heatSecondsInWindow(Date now) const {
    double total = 0;
    for (const Span& span : heatPauses) {
        // Offsets from `now` are negative. With a window of 80 s, a pause from 100 s to 40 s ago
        // starts at -80 instead of -100 and counts 40 s.
        double start = std::max(Clock::secondsBetween(now, span.start), -limits.heatWindow);
        total += std::max(0.0, Clock::secondsBetween(now, span.end) - start);
    }
    return total;
}
