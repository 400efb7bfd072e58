#pragma once
// Judges one sample of the machine: the load level with its reasons in four lists,
// and how much heavy work (parallel jobs, build threads) it can take now, with advice
// lines for AI agents. Pure computations without state; safe on any thread.

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Advisor {

// The assessment of one sample. `hung` names the processes hung in the kernel;
// `slotCeiling` bounds the parallel jobs (the queue's setting); `runningJobs` counts the
// heavy jobs running on this machine now. Leaves `admissionSlots` absent. Never fails;
// figures that are not finite fire no rule and never stop the process.
Assessment assess(const SystemMetrics& metrics, const std::vector<AppGroup>& apps,
                  const std::vector<ProcessSample>& aiTasks, const std::vector<std::string>& hung,
                  const VantorConfig& config, int slotCeiling, int runningJobs);

// The share of the whole machine one process or app takes: its CPU over all cores plus
// its memory over all memory, 0 to about 2.
double impact(double cpuPercent, std::uint64_t memoryBytes, const SystemMetrics& metrics);

// A fraction as a whole percentage, halves away from zero: 0.125 gives "13%".
std::string percentText(double fraction);
// "Name (12.5% CPU, 1.2 GB)".
std::string appText(const AppGroup& app);
// Below 1 GiB whole MiB ("1023 MB"), from 1 GiB on "%.1f GB".
std::string memoryText(std::uint64_t bytes);

// Free space of the boot volume in units of 2^30 bytes; absent without volumes: the
// space is unknown then, which no rule takes for a full disk.
std::optional<double> bootFreeGigabytes(const SystemMetrics& metrics);
// Whether a hung name belongs to the iOS Simulator (ends with "_sim" or is
// "simdiskimaged").
bool simulatorHung(const std::vector<std::string>& hung);

}  // namespace Advisor
