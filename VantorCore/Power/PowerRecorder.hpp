#pragma once
// The single writer of the power history. The application's monitor feeds it the
// sensor report of every sampling tick (on the sampler queue) and makes it save at
// quit. It records only when wanted (an installed copy, or TAVRIN_POWER_RECORD=1), and
// of several processes only the one holding "writer.lock" in the power folder; one that
// lost tries again every tick, so it takes over within a tick after the holder ends. The
// one that takes the lock first removes the temporary files earlier writers killed
// mid-write left behind.

#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerHistory.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class PowerRecorder {
public:
    // The UPS output watts of this tick as the UPS meter gives them.
    struct MeterReading {
        double watts = 0;
        bool measured = true;  // false: estimated from the load percent
    };
    // Asked once per recorded tick: whether a UPS is present and the uptime; nothing
    // when the meter has no reading.
    using Meter = std::function<std::optional<MeterReading>(bool upsPresent, double uptime)>;
    // The watts the charger delivers now, asked only when the report has a battery.
    using Charger = std::function<std::optional<double>()>;

    struct Options {
        Meter meter;      // none: no UPS watts
        Charger charger;  // none: this machine's charger
    };

    // Takes no lock and opens no file. `wanted` absent: wantedByDefault() for this process.
    PowerRecorder(std::filesystem::path directory, std::optional<bool> wanted, Options options = {});
    ~PowerRecorder();
    PowerRecorder(const PowerRecorder&) = delete;
    PowerRecorder& operator=(const PowerRecorder&) = delete;

    // One tick: opens the history (taking the lock) when wanted and free, builds the
    // sample from the report and records and saves it (day files at most once a minute).
    void record(const std::optional<SensorReport>& report, Date wall, double uptime);
    // Saves the open history (every 300 s, or at once with `force`); nothing before the
    // first tick that took the lock.
    void save(bool force);

    PowerHistory* history() const { return history_.get(); }
    bool wanted() const { return wanted_; }

    // An installed copy records: its resolved program lies under /opt, /usr/bin,
    // /usr/lib, ~/.local/bin, ~/.local/opt or ~/Applications. Any other copy records
    // only when `recordSwitch` (TAVRIN_POWER_RECORD) is exactly "1".
    static bool wantedByDefault(const std::filesystem::path& program, const std::filesystem::path& home,
                                const char* recordSwitch);
    // The rule for this process: /proc/self/exe, HOME and the environment.
    static bool wantedByDefault();

private:
    PowerHistory* open();

    std::filesystem::path directory_;
    bool wanted_;
    Options options_;
    std::unique_ptr<PowerHistory> history_;
    int lockFile_ = -1;
};
