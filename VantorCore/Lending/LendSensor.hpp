#pragma once
// Whether the owner is at the machine and what state the machine is in, read for the
// decision to run jobs of paired machines here: the owner's idle time, the screen lock
// and since when this process has seen it locked, mains power, the lid, programs that
// keep the display awake, and the thermal level.
//
// On this system the idle and lock hints come from the login manager's session
// (`loginctl`), the programs that keep the display awake from its idle inhibitor locks
// (`busctl`), the lid from the ACPI button driver, mains power from the battery reading
// and the thermal level from the kernel's thermal zones. Every source that cannot be
// read gives its stated fallback; nothing here throws.

#include "Platform/Clock.hpp"
#include "Platform/ThermalZones.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class LendSensor {
public:
    // One reading of everything.
    struct Readings {
        double idleSeconds = 0;                   // 0 when it cannot be read
        bool screenLocked = false;
        std::optional<double> secondsSinceLock;   // only while locked
        bool onAC = true;                         // true without an internal battery
        bool lidOpen = true;                      // true without a lid or when unreadable
        bool displayAssertion = false;
        std::string thermal = "nominal";          // "nominal", "fair", "serious" or "critical"

        friend bool operator==(const Readings&, const Readings&) = default;
    };

    // Where the readings come from. An empty program path is a program that is not
    // installed.
    struct Sources {
        std::string loginctl;
        std::string busctl;
        std::filesystem::path procRoot = "/proc";
        std::filesystem::path sysRoot = "/sys";
        std::function<Date()> clock = Clock::now;
        // Limit for each run of an outside program.
        double timeoutSeconds = 3;

        // The live system, with both programs looked up on PATH.
        static Sources onThisMachine();
    };

    explicit LendSensor(Sources sources = Sources::onThisMachine());

    // One reading. The only call that updates the remembered lock state: a locked period
    // counts from the first reading that saw the screen locked.
    Readings read(Date now);

    bool screenLocked() const;
    // Seconds since the owner's last input: the time since the session became idle while
    // the login manager calls it idle, else 0 (the owner counts as present).
    double idleSeconds() const;
    bool onAC() const;
    bool lidOpen() const;
    // Some process holds an idle inhibitor lock.
    bool displayAssertion() const;
    // The same, counting only processes outside `excluding`. When the locks cannot be
    // listed at all, this answers as displayAssertion() does.
    bool displayAssertion(const std::set<std::int32_t>& excluding) const;
    std::string thermal() const;
    // The raw thermal pressure level. This system publishes none, so it is always absent
    // and thermal() takes its fallback.
    std::optional<std::uint64_t> thermalPressure() const;

    // 0 "nominal", 1 "fair", 2 "serious", any other level "critical".
    static std::string thermalWord(std::uint64_t pressure);
    // The word for the machine's thermal state when no pressure level is known:
    // "serious" for a serious state and for any state without a word of its own.
    static std::string thermalWord(ThermalZones::State state);
    // The thermal level from a pressure reading when there is one, else from `state`.
    static std::string thermalLevel(std::optional<std::uint64_t> pressure, ThermalZones::State state);
    // The machine's thermal state from the kernel's zones. A machine whose kernel lists no
    // zone with a temperature has no throttling that anyone could know of: nominal.
    static ThermalZones::State machineThermalState(const std::filesystem::path& sysRoot);

    // Idle seconds at `now` from the session's hints: `now` − IdleSinceHint while IdleHint
    // is set and the hint is present, never below 0; 0 otherwise.
    static double idleFromHints(bool idle, std::optional<std::uint64_t> idleSinceMicros, Date now);

private:
    struct LockMemory {
        bool locked = false;
        Date since;
    };
    struct Session {
        bool locked = false;
        bool idle = false;
        std::optional<std::uint64_t> idleSinceMicros;
    };

    Session session() const;

    Sources sources_;
    mutable std::mutex mutex_;
    std::optional<LockMemory> lockMemory_;
};
