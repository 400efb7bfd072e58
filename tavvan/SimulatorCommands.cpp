// simulators: whether the shared simulator service answers, a probe on demand, and the
// owner's restart of the service.

#include "Platform/Clock.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimService.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SimulatorRestart.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavvan {

namespace {

// Shown only by restartSimulatorService, when the caller is an agent.
const char* const refusal =
    "Refused: the simulator service is shared by every session, Xcode and the owner; only the owner restarts it "
    "(Tavrin Kelvane → Очередь ИИ, or this command from the owner's own Terminal). Simulator jobs wait in the queue "
    "until it answers again.";

// A check time at or before distantPast marks a state that no check has filled in.
bool neverChecked(const SimHealth& health) { return health.checked <= SimHealth::distantPast(); }

std::string clockTime(const std::optional<Date>& date) { return date ? localTime(*date, "%H:%M") : "?"; }

// Drops the fraction: 1000.9 becomes 1000.
Compact::Value wholeSeconds(Date date) { return Compact::truncated(Clock::secondsSince1970(date)); }

// Unknown values are left out rather than written as null, so a state that was never checked has
// no "checked" key, and "devices_not_responding" appears only when at least one device is down.
Compact::Table healthObject(const SimHealth& health) {
    Compact::Table object{{"state", rawValue(health.state)}};
    if (!neverChecked(health)) object["checked"] = wholeSeconds(health.checked);
    if (health.since) object["since"] = wholeSeconds(*health.since);
    if (health.detail) object["detail"] = *health.detail;
    Compact::List down;
    for (const auto& [udid, device] : health.devices)
        if (device.down) down.emplace_back(Compact::Table{{"udid", udid}, {"name", device.name}});
    if (!down.empty()) object["devices_not_responding"] = std::move(down);
    return object;
}

// Expects a state that has been checked; printHealth handles the other case first, since the check
// time would mean nothing here.
std::string stateLine(const SimHealth& health) {
    const std::string checked = clockTime(health.checked);
    switch (health.state) {
    case SimHealth::State::ok:
        // The state stays ok after a missed check, so the miss count decides between the two
        // sentences.
        if (health.misses <= 0) return "The simulator service answers (checked " + checked + ").";
        return "The simulator service did not answer the last check (" + checked + ", " +
               Compact::decimalText(SimHealth::timeout) + " s); one more miss marks it not responding.";
    case SimHealth::State::notResponding:
        return "The simulator service is not responding since " + clockTime(health.since) + " (checked " + checked +
               "); simulator jobs wait.";
    case SimHealth::State::unavailable:
        return "simctl is unavailable: " + health.detail.value_or("?") + " (checked " + checked + ").";
    }
    // Reached only by a value outside the three states; the function must still return something.
    return {};
}

void printHealth(const SimHealth& health) {
    if (neverChecked(health)) {
        printLine("Not checked yet (a silent simulator job is checked after 3 min; `tavvan simulators check` "
                  "checks now).");
        return;
    }
    printLine(stateLine(health));
    // Independent of the service's own state: a single device can be down while the service
    // answers.
    for (const auto& [udid, device] : health.devices)
        if (device.down) printLine("Simulator «" + device.name + "» (" + udid + ") does not respond.");
}

// Who uses the service now, as one line; empty when nobody does.
std::string usersLine() {
    const SimService::Users users =
        SimService::users(JobQueue::current(Clock::now()),
                          SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home())));
    // The empty text is what lets the restart leave out the line altogether.
    if (users.isEmpty()) return {};
    // Jobs come first, then devices, then apps. One job "tests", one device "A" and one app "B"
    // give "tests, device A, B"; only devices get a word in front, to tell them from the rest.
    std::vector<std::string> parts(users.jobs);
    for (const std::string& device : users.devices) parts.push_back("device " + device);
    parts.insert(parts.end(), users.apps.begin(), users.apps.end());
    std::string line = "Using simulators now: ";
    for (std::size_t index = 0; index < parts.size(); ++index) line += (index ? ", " : "") + parts[index];
    return line;
}

}  // namespace

// The agent check comes before anything else, so a refused call neither lists users nor touches
// the service.
int restartSimulatorService(std::optional<std::int32_t> agent, const SimService::RestartSettings& settings) {
    if (agent) {
        printLine(refusal);
        return 1;
    }
    // Printed before the restart, while the listed users are still the ones it will affect.
    if (const std::string users = usersLine(); !users.empty()) printLine(users);
    printLine("Restarting " + std::string(SimService::serviceName) + "…");
    const SimHealth health = SimService::restart("owner", settings);
    // Only a service that is still down gives 69. Any other state than ok prints the simctl detail
    // below and still returns 0.
    if (health.isDown()) {
        printLine("The service still does not answer. A likely cause is simdiskimaged (it runs as root); restarting "
                  "the Mac is the reliable fix.");
        return 69;
    }
    if (health.state != SimHealth::State::ok) {
        printLine("simctl: " + health.detail.value_or("unavailable"));
    } else {
        printLine("The simulator service answers again.");
    }
    return 0;
}

int simulatorsCommand(const CommandLine& line) {
    // Only the word right after the command word chooses the form.
    const std::string form = line.argument(2).value_or("");
    // The restart form ignores --json. An empty myAgent means that no agent was found above the
    // tool, which is what the restart requires.
    if (form == "restart") return restartSimulatorService(Session::myAgent(), {});
    // Only "check" probes the service now. Every other form, an unknown word included, shows the
    // stored state, or a default one when none is stored.
    const SimHealth health = form == "check" ? SimHealth::check({}, true) : SimHealth::load().value_or(SimHealth{});
    if (line.hasFlag("--json")) {
        printExact(Compact::json(healthObject(health), false));
        return 0;
    }
    printHealth(health);
    return 0;
}

}  // namespace tavvan
