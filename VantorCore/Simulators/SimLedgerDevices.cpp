// The simulator devices running on this machine, and shutting one down.

#include "VantorCore/Simulators/SimLedger.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Readings/ProcessListing.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Text/AsciiCase.hpp"
#include "VantorCore/Text/Utf8.hpp"

namespace {

constexpr double shutdownTimeout = 15.0;
constexpr std::string_view devicesMark = "/Devices/";
constexpr std::size_t udidLength = 36;

}  // namespace

std::optional<std::set<std::string>> SimLedger::bootedNow() {
    // A job's supervisor asks before and after every job: the listing comes from /proc,
    // a tenth of what a ps run costs.
    const std::optional<std::string> listing = ProcessListing::commands(ProcFs::defaultRoot);
    if (!listing) return std::nullopt;
    return bootedIn(*listing);
}

std::set<std::string> SimLedger::bootedIn(const std::string& psOutput) {
    const std::string text = Utf8::repaired(psOutput);
    std::set<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.starts_with("launchd_sim") && line.find("/launchd_sim ") == std::string_view::npos) continue;
        const std::size_t mark = line.find(devicesMark);
        if (mark == std::string_view::npos) continue;
        const std::string candidate = Text::upperASCII(std::string(line.substr(mark + devicesMark.size(), udidLength)));
        const std::vector<std::string> udids = SimulatorUse::udids(candidate);
        if (!udids.empty() && udids.front() == candidate) found.insert(candidate);
    }
    return found;
}

bool SimLedger::shutDown(const std::string& udid) {
    return shutDown(udid, ProgramPath::find("xcrun"), shutdownTimeout);
}

bool SimLedger::shutDown(const std::string& udid, const std::string& xcrun, double timeout) {
    // A machine without xcrun has no device to shut down.
    if (xcrun.empty()) return false;
    const Bounded::Result result = Bounded::run(xcrun, {"simctl", "shutdown", udid}, timeout);
    return result.status == 0 && !result.timedOut;
}
