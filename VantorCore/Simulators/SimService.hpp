#pragma once
// The simulator service process itself: who uses it right now, recognising commands
// that would kill it, and restarting it when it no longer answers.

#include "Platform/Clock.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace SimService {

inline constexpr std::string_view serviceName = "com.apple.CoreSimulator.CoreSimulatorService";

struct Users {
    std::vector<std::string> devices;  // running simulator devices by name, each once, sorted
    std::vector<std::string> jobs;     // running local simulator jobs, in queue order
    std::vector<std::string> apps;     // "Claude", "Simulator", "Xcode": each once, sorted

    bool isEmpty() const { return devices.empty() && jobs.empty() && apps.empty(); }
    bool operator==(const Users&) const = default;
};

// True when the shell command would kill or stop the simulator service, or shut down
// every simulator device.
bool killsService(std::string_view command);

// The pid of the current user's running service process, found by its program's path or
// the name it was started under (the kernel's command name holds only the first 15 bytes
// of the service's name); absent when none runs or the process table cannot be read.
std::optional<std::int32_t> servicePID();
// The same read from a listing of the user's programs (ProcessListing::programs: "PID
// PROGRAM" lines), the first line that names the service and starts with a pid.
std::optional<std::int32_t> servicePID(const std::optional<std::string>& listing);

// Who uses the service: its running devices (`names` maps udid to device name), the
// running simulator jobs among `tickets`, and the applications that hold it, read from
// the process table.
Users users(const std::vector<QueueTicket>& tickets, const std::map<std::string, std::string>& names);
// The same with the listing of every process's command name and arguments given
// (ProcessListing::commands); absent when the table could not be read.
Users users(const std::vector<QueueTicket>& tickets, const std::map<std::string, std::string>& names,
            const std::optional<std::string>& listing);

}  // namespace SimService

namespace SimService {

// What a restart works with; the defaults are the real ones, tests replace them.
struct RestartSettings {
    // The running service, found anew; by default `servicePID()`.
    std::function<std::optional<std::int32_t>()> findService = [] { return servicePID(); };
    // Makes the health record fresh (saves `SimHealth()`), then runs one forced check.
    std::function<void()> resetHealth = [] { SimHealth().save(); };
    std::function<SimHealth()> forcedCheck = [] { return SimHealth::check({}, true); };
    // Where the restart is logged; by default the data directory's action log.
    std::filesystem::path actionsFile = VantorStore::actionsFile();
    // The service is polled this many times, this many seconds apart, after SIGTERM.
    int stopRounds = 50;
    double stopInterval = 0.1;
    // The pause before the second check, when the first did not settle the state.
    double secondCheckPause = 30.0;
    // The xcrun the checks run; when empty (there is none) no second check is waited for.
    std::string xcrun = ProgramPath::find("xcrun");
    std::function<void(double seconds)> sleep = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    std::function<Date()> now = [] { return Clock::now(); };
};

// Stops the service (logged under `actor`), resets the health record and re-checks it;
// returns the resulting health. Blocks for up to about 5 s of stopping plus one or two
// forced checks, with a pause between them.
SimHealth restart(const std::string& actor, const RestartSettings& settings = {});

}  // namespace SimService
