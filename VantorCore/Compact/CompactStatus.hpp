#pragma once
// The status answers agents read: the status table with its advice sentences, sensors
// and per-process, per-app and long-CPU entries, and the one-line summary. Built fresh
// from the snapshot handed in and the overload guard's file; nothing is cached.

#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SystemMetrics;
struct VantorSnapshot;

namespace Compact {

// The span, in days, of the boot volume's free-space change the answers show.
inline constexpr double freeChangeDays = 7;

// What an answer reads besides the records handed in.
struct Surroundings {
    std::optional<std::int32_t> me;          // the asking agent
    std::filesystem::path storeDirectory;    // guard.json and the disk history
    Date now;

    // This process's agent, data directory and clock.
    static Surroundings current();
};

// The status table; a process limit of 0 or less gives the short form without the
// process, AI-task and quit-candidate lists.
Table status(const VantorSnapshot& snapshot, int processLimit);
Table status(const VantorSnapshot& snapshot, int processLimit, const Surroundings& around);
// True when the status table of a snapshot with these metrics reads more than the
// snapshot, the asking agent and the guard's file: the boot volume is low, so the table
// tells the disk history's change up to now.
bool statusReadsDiskHistory(const SystemMetrics& metrics);

// The advice sentences for the asking agent `me`: the guard's line first, then the
// snapshot's advice, the long-CPU sentences and, above ok, the heavy-task sentences.
std::vector<std::string> advice(const VantorSnapshot& snapshot, std::optional<std::int32_t> me);
std::vector<std::string> advice(const VantorSnapshot& snapshot, std::optional<std::int32_t> me,
                                const std::filesystem::path& storeDirectory);
// The same sentences, with the asking agent worked out by `findMe` only when one of them
// depends on it (a process of the snapshot names an agent): finding it reads the
// caller's chain of parents, which most answers never need.
std::vector<std::string> advice(const VantorSnapshot& snapshot, const std::function<std::optional<std::int32_t>()>& findMe);
std::vector<std::string> advice(const VantorSnapshot& snapshot, const std::function<std::optional<std::int32_t>()>& findMe,
                                const std::filesystem::path& storeDirectory);

Table sensors(const SensorReport& report);
// The process's command line goes out with its secrets hidden and cut at 160
// user-perceived characters.
Table process(const ProcessSample& sample, std::optional<std::int32_t> me);
Table app(const AppGroup& group);
Table longCPU(const LongCPUProcess& entry, std::optional<std::int32_t> me);

// One line of text, without a line break.
std::string line(const VantorSnapshot& snapshot);

}  // namespace Compact
