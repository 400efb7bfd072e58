/*
 * Stops simulator devices in two independent ways. The forced one picks the user's device
 * processes out of a process table by executable path, kills them in order and re-reads the table
 * until none is left or the time is up. The gentle one runs xcrun under a time limit and turns
 * each way that can end into an ok flag and a message.
 */
#include "VantorCore/Actions/Simulators.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace Simulators {

namespace {

constexpr double tableDeadline = 2.0;
constexpr std::chrono::milliseconds checkStep{500};
constexpr size_t outputShown = 200;

// The first `count` characters (code points) of valid UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so a cut falls only before a first
        // byte: "aéb" with a count of 2 is cut at byte 3, giving "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == count) return text.substr(0, i);
        ++characters;
    }
    return text;
}

}  // namespace

std::vector<std::int32_t> devicePids(const ProcessMap& table, std::uint32_t uid) {
    std::vector<std::int32_t> pids;
    for (const auto& [pid, reading] : table) {
        if (reading.uid == uid && reading.path.find(devicePathMark) != std::string::npos) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<std::int32_t> killOrder(const ProcessMap& table, std::uint32_t uid) {
    std::vector<std::int32_t> pids = devicePids(table, uid);
    // Stable, so both parts stay ascending: pids 10, 20, 30 with 20 the launch daemon become 20,
    // 10, 30. at() finds each pid because they come from this same table.
    std::stable_partition(pids.begin(), pids.end(),
                          [&](std::int32_t pid) { return table.at(pid).name == launchDaemonName; });
    return pids;
}

ForceStop forceStopDevices(double wait) {
    const auto uid = static_cast<std::uint32_t>(::getuid());
    ProcessMap table = ProcessTable::read(tableDeadline);
    std::vector<std::int32_t> order = killOrder(table, uid);
    if (order.empty()) return {};
    for (std::int32_t pid : order) ProcessSignals::send(pid, table.at(pid).startTicks, SIGKILL);

    ForceStop result;
    result.killed = static_cast<int>(order.size());
    using Steady = std::chrono::steady_clock;
    // Positive infinity waits as long as the cap; NaN or a negative wait counts as 0. The cap also
    // keeps the conversion to clock ticks from overflowing.
    const double limit = std::isfinite(wait) ? std::clamp(wait, 0.0, 3.2e7) : (wait > 0 ? 3.2e7 : 0.0);
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limit));
    // Killed processes take a moment to leave the table, so the sleep comes first; a wait of 0
    // still gives one pause and one count.
    do {
        std::this_thread::sleep_for(checkStep);
        result.left = static_cast<int>(devicePids(ProcessTable::read(tableDeadline), uid).size());
    } while (result.left > 0 && Steady::now() < deadline);
    return result;
}

Shutdown shutDownAll(double timeout) { return shutDownAll(timeout, ProgramPath::find("xcrun")); }

Shutdown shutDownAll(double timeout, const std::string& xcrun) {
    if (xcrun.empty()) return {false, std::string("xcrun not available: ") + std::strerror(ENOENT)};
    Bounded::Result run = Bounded::run(xcrun, {"simctl", "shutdown", "all"}, timeout);
    if (run.pid == 0) return {false, "xcrun not available: " + run.errors};
    if (run.timedOut) return {false, notFinishedMessage(timeout)};
    // simctl's two streams, read apart here, make one text.
    std::string text(TextFile::trimmed(Utf8::repaired(run.output + run.errors), " \t\r\n\v\f"));
    if (run.status == 0) return {true, "simctl shutdown all: done"};
    return {false, "simctl shutdown all failed: " + firstCharacters(text, outputShown)};
}

std::string notFinishedMessage(double timeout) {
    // Cut toward zero; a limit that is not a number or beyond any wait shows as 0 or the cap.
    double whole = std::isnan(timeout) ? 0 : std::trunc(std::clamp(timeout, -1e15, 1e15));
    // The clamp has to come before this cast, since converting a double outside the range of long
    // long is undefined.
    return "simctl shutdown all did not finish in " + std::to_string(static_cast<long long>(whole)) +
           " s; a restart frees a hung simulator";
}

}  // namespace Simulators
