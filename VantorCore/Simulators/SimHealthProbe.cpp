// One simctl probe, what its device list says, and whether a probe that hung still runs.

#include "VantorCore/Simulators/SimHealth.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Text/Utf8.hpp"

namespace {

// Error text shown from simctl: its first bytes, trimmed.
constexpr std::size_t errorShown = 300;

}  // namespace

SimHealth::ProbeResult SimHealth::probe(const std::vector<std::string>& arguments, double timeoutSeconds) {
    return probe(arguments, timeoutSeconds, ProgramPath::find("xcrun"));
}

SimHealth::ProbeResult SimHealth::probe(const std::vector<std::string>& arguments, double timeoutSeconds,
                                        const std::string& xcrun) {
    // Without xcrun on PATH nothing is started, and it fails as a start that failed.
    if (xcrun.empty()) return {Outcome::failed("cannot start xcrun"), {}, std::nullopt};
    std::vector<std::string> simctl{"simctl"};
    simctl.insert(simctl.end(), arguments.begin(), arguments.end());
    Bounded::Result run = Bounded::run(xcrun, simctl, timeoutSeconds);
    if (run.timedOut) {
        // The pid is passed on only for a process that outlived its kill, so that later checks can
        // wait for it instead of starting another.
        std::optional<std::int32_t> hung;
        if (run.stuck) hung = run.pid;
        return {Outcome::noAnswer(), {}, hung};
    }
    if (run.status != 0) {
        // The cut at 300 bytes can split a multi-byte character, so the repair has to come after
        // it. Trimming comes last, and text that was only white space falls through to the exit
        // status below.
        std::string text(TextFile::trimmed(Utf8::repaired(std::string_view(run.errors).substr(0, errorShown)), " \t\r\n\v\f"));
        if (text.empty()) text = "simctl exit " + std::to_string(run.status);
        return {Outcome::failed(std::move(text)), std::move(run.output), std::nullopt};
    }
    return {Outcome::answered(), std::move(run.output), std::nullopt};
}

// Walks the "devices" object, which maps each runtime to a list of devices, and gathers the udids
// of all runtimes into one set. A wrong shape found midway drops what was gathered before it, so
// the result is never a partial list from malformed output.
std::set<std::string> SimHealth::bootedDevices(std::string_view output) {
    std::set<std::string> udids;
    try {
        Json::Value root = Json::Value::parse(output, Json::Form::queue);
        if (!root.isObject()) return {};
        std::optional<Json::Value> runtimes = root.member("devices");
        if (!runtimes || !runtimes->isObject()) return {};
        // Every runtime must hold a list of objects; any other shape means no devices.
        for (const auto& [runtime, list] : runtimes->members()) {
            if (!list.isArray()) return {};
            for (const Json::Value& device : list.elements()) {
                if (!device.isObject()) return {};
                std::optional<Json::Value> udid = device.member("udid");
                if (!udid) continue;
                // The inner try keeps one bad udid from reaching the outer handler, which would
                // empty the whole result.
                try {
                    udids.insert(udid->asText());
                } catch (const Json::JsonError&) {
                    // Not a string: this device is skipped.
                }
            }
        }
    } catch (const Json::JsonError&) {
        return {};
    }
    return udids;
}

std::uint64_t SimHealth::startTime(std::int32_t pid, const std::filesystem::path& procRoot) {
    if (pid <= 0) return 0;
    std::optional<ProcFs::Stat> stat = ProcFs::stat(procRoot, pid);
    // A zombie has already exited and merely waits to be reaped, so it does not count as running.
    if (!stat || stat->state == 'Z') return 0;
    std::optional<std::uint64_t> boot = ProcFs::bootTime(procRoot);
    if (!boot) return 0;
    const std::uint64_t perSecond = ProcFs::ticksPerSecond();
    // Whole seconds and leftover ticks are scaled separately, which keeps the products small and
    // the fraction exact. At 100 ticks per second, 12345 ticks give 123,000,000 plus 45 *
    // 1,000,000 / 100 = 450,000, so 123,450,000 microseconds after boot.
    return *boot * 1'000'000 + stat->startTicks / perSecond * 1'000'000 + stat->startTicks % perSecond * 1'000'000 / perSecond;
}

bool SimHealth::probeAlive(std::optional<std::int32_t> pid, std::optional<std::uint64_t> start, Date now,
                           const std::filesystem::path& procRoot) {
    // A recorded start of 0 must be refused here, because startTime also returns 0 for a vanished
    // process and the comparison below would then match.
    if (!pid || !start || *start == 0) return false;
    // A pid can be reused by an unrelated process; the start time tells the two apart.
    if (startTime(*pid, procRoot) != *start) return false;
    return Clock::secondsSince1970(now) - static_cast<double>(*start) / 1e6 < stale;
}
