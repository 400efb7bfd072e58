#pragma once
// What the privileged helper does with each request, and its safety net: the watchdog
// step every 5 seconds, the step when the last client leaves and the hand-back on
// SIGTERM. Fans and ceilings the helper holds are kept in its state file as they change,
// and whatever an earlier run left there for this boot is given back at start-up. One
// thread at a time; the time is a monotonic clock in seconds given by the owner.

#include "VantorCore/Fans/FanEngine.hpp"
#include "VantorCore/Fans/HelperStateFile.hpp"
#include "VantorCore/Fans/MemoryCeiling.hpp"
#include "VantorCore/NetGuard/NetGuardRank.hpp"
#include "Platform/NetworkManager.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class HelperService {
public:
    using Outcome = std::pair<bool, std::string>;

    struct Places {
        std::filesystem::path sys = "/sys";
        MemoryCeiling::Roots roots;
        std::filesystem::path state = "/var/lib/tavrin-kelvane/helper-state.json";
        std::string systemBus = NetworkManager::systemBus;  // where links' manager is asked
    };

    // Thermal state numbers: 0 nominal, 1 fair, 2 serious, 3 critical.
    HelperService(Places places, std::function<double()> now, std::function<void(const std::string&)> log,
                  std::function<int()> thermalState);

    FanEngine& engine() { return engine_; }

    // Gives back what an earlier run of this boot left: every fan it took, every ceiling
    // it set, every link it ranked. Run once at start-up and by `--hand-back`.
    void giveBackLeftovers();

    std::string status() const;
    Outcome setFan(std::int64_t fan, const std::string& mode, double rpm);
    bool resetAll();
    void heartbeat();
    // `caller` is the requesting process's user; nothing when unknown.
    Outcome setMemoryLimit(std::int32_t pid, std::int64_t megabytes, std::optional<uid_t> caller);
    Outcome setLastRank(const std::vector<std::string>& names);

    void clientJoined();
    void clientLeft();

    // The watchdog step; true when the helper has been idle long enough to exit.
    bool watchdogTick();
    // SIGTERM: fans back, ceilings lifted, ranking released.
    void terminate();
    // The kernel's routes changed: a ranked link's route put back is ranked again.
    void routesChanged();

    int clients() const { return clients_; }
    std::vector<std::string> ranked() const { return rank_.interfaces(); }
    const std::vector<HeldCeiling>& limited() const { return holdings_.limited; }

private:
    void liftCeilings();
    void save();

    Places places_;
    std::function<double()> now_;
    std::function<void(const std::string&)> log_;
    std::function<int()> thermalState_;
    HelperHoldings holdings_;
    FanEngine engine_;
    double lastHeartbeat_;
    double lastActivity_;
    int clients_ = 0;
    // Kept beside the state file.
    NetGuardRank rank_;
    double rankAsked_;
};
