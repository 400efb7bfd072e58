#pragma once
// Step-by-step pacing of one guest job (a job a paired machine sent here): whether it
// may go on, must pause because the owner came back or the machine runs hot, may
// resume, or must be given back to the machine that sent it.
//
// A plain value: it starts, stops and signals nothing and reads no clock. Its owner, the
// runner host, keeps one per running guest job, calls `step` with fresh inputs and the
// current instant, and carries out the action it returns.

#include "Platform/Clock.hpp"
#include "VantorCore/Lending/LendInputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct GuestPacer {
    // All durations in seconds. Every limit is finite, and `longestCool` / 60 fits 64 bits.
    struct Limits {
        double shortTouch = 15;         // an owner input this long after the pause began: the owner works again
        double quietToResume = 60;      // an owner pause ends once the owner has been idle this long
        double ownerGrace = 120;        // an owner pause this long becomes a give-back
        std::int64_t maxOwnerPauses = 3;  // owner pauses per job; the owner's next return gives it back
        double coolAtLeast = 180;       // a heat pause may end on `fair` only after this long
        double longestCool = 600;       // a heat pause this long becomes a give-back
        double heatShare = 0.5;         // the largest share of the heat window heat pauses may fill
        double heatWindow = 1800;       // the sliding window heat pauses are counted over
        std::uint64_t pausedBytes = 4294967296;  // the most memory a paused job may hold

        bool operator==(const Limits&) const = default;
    };

    static const Limits standard;

    enum class PauseReason {
        owner,  // "owner"
        heat,   // "heat"
    };

    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Paused {
        PauseReason reason = PauseReason::owner;
        Date since{};  // the instant from which the pause counts
        bool operator==(const Paused&) const = default;
    };
    using Mode = std::variant<Running, Paused>;

    // One finished heat pause.
    struct Span {
        Date start{};
        Date end{};
        bool operator==(const Span&) const = default;
    };

    // Stop the job.
    struct Pause {
        PauseReason reason = PauseReason::owner;
        bool operator==(const Pause&) const = default;
    };
    // End the job here and return it; `reason` is shown to the other side.
    struct GiveBack {
        std::string reason;
        bool operator==(const GiveBack&) const = default;
    };
    // Continue the stopped job.
    struct Resume {
        bool operator==(const Resume&) const = default;
    };
    using Action = std::variant<Pause, GiveBack, Resume>;

    Limits limits;
    Mode mode = Running{};
    std::int64_t ownerPauses = 0;     // owner pauses begun for this job
    std::int64_t heatPauseCount = 0;  // heat pauses begun for this job
    std::vector<Span> heatPauses;     // finished heat pauses that still reach into the heat window, oldest first
    double pausedDone = 0;            // total length of all finished pauses

    // Running, both counters 0, no spans, nothing paused yet.
    GuestPacer();
    explicit GuestPacer(const Limits& limits);

    bool operator==(const GuestPacer&) const = default;

    bool isPaused() const { return std::holds_alternative<Paused>(mode); }
    // The reason of the current pause; absent while running.
    std::optional<PauseReason> pauseReason() const;
    // Every pause begun, owner and heat.
    std::int64_t pauses() const { return ownerPauses + heatPauseCount; }
    // Finished pauses plus, while paused, the current one up to `now`.
    double pausedSeconds(Date now) const;

    // The owner is at the machine: input within the last 60 seconds and the screen unlocked.
    static bool ownerHere(const LendInputs& inputs);

    // Advances the pacer and returns what its owner must do now: nothing or one action.
    // `pausedBytes` is the memory the job's stopped processes hold while paused (0 while
    // it runs); it is looked at only while paused.
    std::vector<Action> step(const LendInputs& inputs, std::uint64_t pausedBytes, Date now);

private:
    void endPause(Date now);
    void beginPause(PauseReason reason, Date since);
    std::optional<std::string> giveBackCheck(const LendInputs& inputs) const;
    std::vector<Action> stepRunning(const LendInputs& inputs, Date now);
    std::vector<Action> stepHeat(const LendInputs& inputs, Date since, Date now);
    std::vector<Action> stepOwner(const LendInputs& inputs, Date since, Date now);
    std::vector<Action> afterOwnerLeft(const LendInputs& inputs, Date now);
    double heatSecondsInWindow(Date now) const;
};

std::string_view rawValue(GuestPacer::PauseReason reason);
