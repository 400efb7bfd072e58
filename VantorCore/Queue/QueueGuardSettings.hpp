#pragma once
// The owner's configuration of the shared job queue: how long a job may stay silent or
// run at all, how many jobs may run at once, and how simulators are treated. Kept in
// the user defaults shared by the application and the command-line tool.

#include <array>
#include <optional>
#include <string>
#include <string_view>

class UserDefaults;

struct QueueGuardSettings {
    // The user-defaults domain shared by the application and the tool.
    static constexpr std::string_view suite = "com.plorva.TavrinVantor";

    static constexpr std::string_view slotsKey = "queueSlots";
    static constexpr std::string_view silentKey = "queueSilentMinutes";
    static constexpr std::string_view limitKey = "queueLimitMinutes";
    static constexpr std::string_view stopSilentKey = "queueStopSilentMinutes";
    static constexpr std::string_view simulatorJobsKey = "queueSimulatorJobs";
    static constexpr std::string_view simulatorCheckKey = "queueSimulatorCheck";
    static constexpr std::string_view afterJobKey = "queueShutDownSimulators";
    static constexpr std::string_view idleKey = "queueShutDownIdleSimulators";

    static constexpr int defaultSlots = 2;
    static constexpr int defaultSilent = 10;
    static constexpr int defaultLimit = 0;
    static constexpr int defaultStopSilent = 30;

    // The values offered to the owner for each number.
    static constexpr std::array<int, 4> slotChoices{1, 2, 3, 4};
    static constexpr std::array<int, 4> silentChoices{5, 10, 20, 30};
    static constexpr std::array<int, 4> limitChoices{30, 60, 120, 240};
    static constexpr std::array<int, 4> stopSilentChoices{10, 20, 30, 60};
    static constexpr std::array<int, 3> simulatorJobsChoices{1, 2, 3};

    // The longest duration a limit may be given, in seconds: 30 days.
    static constexpr double maxLimit = 2'592'000.0;

    int silentMinutes = defaultSilent;          // 0: no limit on silence
    int limitMinutes = defaultLimit;            // 0: no limit on run time
    int stopSilentMinutes = defaultStopSilent;  // 0: never stopped for silence
    bool simulatorCheck = true;
    int simulatorJobs = 0;  // 0: no separate limit for simulator jobs
    int slotCeiling = defaultSlots;
    bool shutDownAfterJob = true;
    bool shutDownIdleSimulators = true;

    QueueGuardSettings() = default;
    QueueGuardSettings(int silentMinutes, int limitMinutes);

    bool operator==(const QueueGuardSettings&) const = default;

    // The settings stored in `defaults`, read anew on every call. A number counts only
    // when stored as a whole number and a switch only as a flag; anything else gives
    // that setting's default. Null gives all defaults.
    static QueueGuardSettings load(const UserDefaults* defaults);
    // The settings in the shared domain; all defaults when it cannot be opened.
    static QueueGuardSettings loadShared();

    // Seconds for a duration the owner typed: a plain number of seconds, "none"/"off"/
    // "no" for none (0), or groups such as "1h30m" of a number and one of s, m, h, d.
    // Absent when it does not read or lies outside 0...maxLimit (groups must add up to
    // more than 0).
    static std::optional<double> parseDuration(std::string_view text);

    // A duration in the largest whole unit: "2 h", "90 min", "45 s".
    static std::string spoken(double seconds);
};
