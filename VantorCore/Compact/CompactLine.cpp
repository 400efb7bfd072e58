// The one-line load summary agents read.

#include "VantorCore/Compact/CompactStatus.hpp"

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cmath>

namespace Compact {

namespace {

// Changes only the ASCII letters a to z, independent of the locale; other bytes, such as those of
// UTF-8 characters, pass unchanged.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Divides by 2^30, so 17,179,869,184 bytes count as 16, though the line labels the unit GB.
std::string gibText(double bytes) { return decimalText(bytes / 1073741824.0); }

}  // namespace

// Health, disk and CPU temperature are optional. Each brings its own separator along, so the
// sentence stays whole when one is missing.
std::string line(const VantorSnapshot& snapshot) {
    const SystemMetrics& m = snapshot.metrics;
    std::string out = "Mac load " + upper(rawValue(snapshot.assessment.level)) + ":";
    if (snapshot.health) out += " Health " + std::to_string(snapshot.health->score) + "/100.";
    // Usage is a fraction. It is rounded before it becomes text: 0.376 gives 37.6 and then 38.
    out += " CPU " + truncatedText(std::round(m.cpu.usage * 100.0)) + "% ";
    out += "(" + oneDecimalText(m.cpu.freeCores) + " of " + std::to_string(m.cpu.logicalCores) + " cores free), ";
    out += "memory " + gibText(static_cast<double>(m.memory.usedBytes)) + "/" +
           gibText(static_cast<double>(m.memory.totalBytes)) + " GB, pressure " + m.memory.pressure + ", ";
    if (std::optional<SystemMetrics::Volume> boot = m.bootVolume()) {
        out += "disk " + gibText(static_cast<double>(boot->freeBytes)) + " GB free, ";
    }
    out += "thermal " + m.thermalState;
    // Sensors can be present without a CPU reading, so both are tested.
    if (snapshot.sensors && snapshot.sensors->cpuCelsius) {
        out += ", CPU " + truncatedText(*snapshot.sensors->cpuCelsius) + " °C";
    }
    out += ". Parallel heavy jobs now: " + std::to_string(snapshot.assessment.recommendedParallelJobs) + ", ";
    out += "build threads: " + std::to_string(snapshot.assessment.recommendedBuildThreads) + ".";
    return out;
}

}  // namespace Compact
