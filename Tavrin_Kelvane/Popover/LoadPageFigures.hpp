#pragma once
// What the popover's load page shows, worked out from the monitor's published state as
// plain values: the resource rows, which volumes fold out under the disk row, when the
// low-space links show, the queue link's summary, the free job slots and the verdict's
// lane and cause. The widgets only draw these.

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/Health.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One resource row: the bar's measure and the printed reading.
struct ResourceRowFigures {
    std::string title;
    double value = 0;  // on the bar, within [low, high]
    double low = 0;
    double high = 1;
    std::string barUnit;
    std::string text;  // the printed reading
    std::string unit;
    std::optional<bool> disclosure;  // absent: no mark; true: unfolded
    std::string tooltip;

    friend bool operator==(const ResourceRowFigures&, const ResourceRowFigures&) = default;
};

namespace LoadPageFigures {

// The volumes other than "/" and the boot volume, in the order they were read.
std::vector<SystemMetrics::Volume> otherVolumes(const SystemMetrics& metrics);

ResourceRowFigures cpuRow(const SystemMetrics::CPU& cpu);
ResourceRowFigures memoryRow(const SystemMetrics::Memory& memory);
// Absent without a sensor report or a CPU temperature.
std::optional<ResourceRowFigures> temperatureRow(const std::optional<SensorReport>& sensors);
// `hasOthers`: there are other volumes to fold out; `open`: they are shown.
ResourceRowFigures diskRow(const SystemMetrics::Volume& boot, bool hasOthers, bool open);

// A folded-out volume's usage text and the share of it in use, 0 to 1.
std::string volumeUsage(const SystemMetrics::Volume& volume);
double volumeFill(const SystemMetrics::Volume& volume);

// The free space below which the low-space links show: `lowDiskGB` gigabytes when it
// is at least 1, else 15 GB.
std::int64_t lowDiskThreshold(std::optional<std::int64_t> lowDiskGB);
bool showsLowSpaceLinks(const SystemMetrics& metrics, std::optional<std::int64_t> lowDiskGB);

// "идёт R · ждёт W", or "пусто" for an empty queue.
std::string queueSummary(const std::vector<QueueTicket>& tickets);
// The queue link's warning: the simulator service does not answer.
bool simulatorsNotResponding(const std::optional<SimHealth>& health);

// The heavy jobs that may start now: admission slots (else the recommended parallel
// jobs) less the jobs running here, never below 0.
int freeSlots(const Assessment& assessment, const std::vector<QueueTicket>& tickets);

// The health button shows below a perfect score.
bool showsHealthButton(const std::optional<Health>& health);

// The verdict's lane, 0 to 3, and its cause: the first reason in the language.
int verdictLane(LoadLevel level);
std::optional<std::string> verdictCause(const Assessment& assessment, AppLanguage language);

}  // namespace LoadPageFigures
