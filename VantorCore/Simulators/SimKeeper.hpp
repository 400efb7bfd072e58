#pragma once
// The application's keeper of the simulator ledger: on every tick it brings the ledger up
// to the current processes and shuts down the devices AI agents booted and then left
// alone for 15 minutes, never a device the owner booted.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ProcessSample;
struct QueueTicket;

class SimKeeper final {
public:
    // Seconds the device-name cache is used before it is read again.
    static constexpr double namesMaxAge = 60.0;
    // Seconds before a device the keeper tried to shut down is tried again.
    static constexpr double retryAfter = 600.0;

    // Where the keeper reads and writes.
    struct Places {
        std::filesystem::path devicesFolder;  // one sub-folder per device, with its device.plist
        std::filesystem::path dataDirectory;  // simulators.json, simulators.lock, actions.jsonl
    };

    // The user's devices folder and the data directory.
    SimKeeper();
    explicit SimKeeper(Places places);
    // Waits for the shutdowns already handed to the background.
    ~SimKeeper() = default;

    SimKeeper(const SimKeeper&) = delete;
    SimKeeper& operator=(const SimKeeper&) = delete;

    // Updates the ledger with the snapshot's processes and the running local jobs of the
    // live tickets; returns the ledger as written.
    std::optional<SimLedger> look(const std::vector<ProcessSample>& all, const std::vector<QueueTicket>& tickets,
                                  Date now);

    // Hands the idle AI devices of `ledger` to the background, which shuts down each that
    // is still idle in the ledger `latest` gives just before, through `shut`. Nothing
    // happens when disabled or while the simulator service is believed down.
    void shutDownIdle(const SimLedger& ledger, bool enabled, Date now, const std::optional<SimHealth>& health,
                      std::function<std::optional<SimLedger>()> latest,
                      std::function<bool(const std::string& udid)> shut);

    // Runs `work` after the shutdowns handed over so far have been done.
    void afterShutdowns(const std::function<void()>& work);

    const std::map<std::string, std::string>& names() const { return names_; }
    Date namesRead() const { return namesRead_; }
    std::map<std::string, Date> tried() const;

private:
    bool namesCover(const std::vector<ProcessSample>& all) const;

    Places places_;
    std::map<std::string, std::string> names_;
    Date namesRead_ = SimLedger::distantPast();
    mutable std::mutex lock_;
    std::map<std::string, Date> tried_;
    // Last member: it ends first, running the shutdowns already handed to it.
    SerialQueue background_{"vantor.simkeep"};
};

// Whether `device`, chosen as idle at the decision, is still idle in `ledger` at `now`:
// the same record unnamed since, and no claim on it (or anonymous) made after its lastNamed.
bool stillIdle(const SimLedger::Device& device, const SimLedger& ledger, Date now);
