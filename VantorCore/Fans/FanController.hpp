#pragma once
// The application's link to the privileged helper that drives the fans, applies memory
// ceilings and ranks network links: the helper's registration and connection, the
// owner's fan preset turned into commands (at once or with a slow-down ramp), the
// judgement of every sample (first command, the hot preset, fans that stray or are taken
// back), and the thin requests the guards make. It lives on the GUI thread; replies are
// handed back there before they touch anything.

#include "VantorCore/Fans/FanControllerEnvironment.hpp"
#include "VantorCore/Fans/FanPreset.hpp"
#include "VantorCore/Fans/FanRamp.hpp"
#include "VantorCore/Fans/FanRoster.hpp"
#include "VantorCore/Fans/FanSettings.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FanController {
public:
    // The helper as the application last saw it.
    struct HelperState {
        enum class Kind { unavailable, notInstalled, needsApproval, ready };
        Kind kind = Kind::notInstalled;
        std::string reason;  // for `unavailable`

        bool operator==(const HelperState&) const = default;
        // "unavailable(\"reason\")", or the case name of the others.
        std::string description() const;
    };

    // A controller with no helper behind it: the helper shows as unavailable, the fans
    // of each sample are kept for the views and nothing is driven.
    FanController();
    // The controller over `environment`: reads the service's state, checks the installed
    // program and pings the helper, and takes the preset to restore at launch.
    explicit FanController(FanControllerEnvironment environment);
    ~FanController();
    FanController(const FanController&) = delete;
    FanController& operator=(const FanController&) = delete;

    // Whether this machine's fans can be driven: when rendering, when the "FanHelperDebug"
    // flag is set, or when a hardware-monitoring chip offers a fan with a PWM mode.
    static bool supported();
    static bool supportedOn(const std::filesystem::path& sysRoot, bool debugFlag, bool render);

    // Published state; observers are told after every change.
    const HelperState& helper() const { return helper_; }
    FanPreset preset() const { return preset_; }
    FanPreset effectivePreset() const { return settings_.effective(preset_, hot_); }
    const std::optional<std::string>& message() const { return message_; }
    const FanSettings& settings() const { return settings_; }
    bool hot() const { return hot_; }
    const std::optional<Date>& applyingSince() const { return applyingSince_; }
    const std::optional<double>& cpuMax() const { return cpuMax_; }
    const std::vector<FanInfo>& lastFans() const { return lastFans_; }
    const std::vector<FanInfo>& shownFans() const { return shownFans_; }
    bool verified() const { return verified_; }
    bool previewed() const { return previewed_; }
    bool rampRunning() const { return ramp_ != nullptr; }
    bool heartbeatRunning() const { return heartbeat_ != nullptr; }

    // Calls `changed` after every change of the published state, until the returned
    // token is destroyed.
    using Observation = std::shared_ptr<void>;
    [[nodiscard]] Observation observe(std::function<void()> changed) const;

    // A demo instance: never talks to the helper and never writes user defaults.
    void setPreviewed(bool previewed) { previewed_ = previewed; }
    // A state shown as it is, for documentation pictures.
    struct Preview {
        HelperState helper;
        FanPreset preset = FanPreset::automatic;
        bool hot = false;
        std::optional<double> cpuMax;
        std::optional<Date> applyingSince;
    };
    // Makes this a demo instance that shows `state`: a preset waiting to be restored, the
    // message, the ramp and the fans seen so far are dropped, and observers are told.
    void preview(const Preview& state);

    // Called when the connection to the helper is lost.
    std::function<void()> onConnectionLost;

    // Registration and connection. `then` runs on the controller's thread once the
    // registration has been tried and the state re-read.
    void registerHelper(std::function<void()> then = {});
    void reinstall(const std::function<void()>& completion);
    void refreshStatus();
    void refreshHelperState(Date now);
    void refreshHelperState(double secondsSince1970);
    void ping(bool retry);
    // The helper's operations, connecting first when needed; null (after `onError` with
    // the reason) when the helper cannot be reached.
    std::shared_ptr<FanHelperProtocol> helperProxy(const std::function<void(const std::string&)>& onError);

    // Presets, commands and ramps.
    void choose(FanPreset preset);
    void apply(FanPreset preset, const std::vector<FanInfo>& fans);
    void setSettings(const FanSettings& settings);
    void didWake();
    void stopRamp();

    // The per-sample step.
    void update(const std::vector<FanInfo>& fans, std::optional<double> cpuCelsius);

    // Network rank, memory ceilings, and the hand-back on quit.
    void setLastRank(const std::vector<std::string>& names, std::function<void(bool)> reply);
    void clearLastRank();
    void setMemoryLimit(const std::vector<std::int32_t>& pids, std::int64_t megabytes,
                        std::function<void(std::int32_t pid, bool ok, std::string message)> done);
    void resetAll();

    // Time limits of the bounded waits, seconds.
    static constexpr double rankLimit = 3.0;
    static constexpr double clearRankLimit = 1.0;
    static constexpr double resetLimit = 2.0;

private:
    struct Shared;
    bool ready() const { return helper_.kind == HelperState::Kind::ready; }
    bool alive() const;
    void publish();
    void setMessage(std::optional<std::string> message);
    void setHelper(HelperState helper);
    void runMain(std::function<void(FanController&)> step);
    void after(double seconds, std::function<void(FanController&)> step);
    void defaultsSet(const char* key, const DefaultsValue& value);
    void dropConnection();
    void registerAttempts(int attempts, bool installed, std::function<void()> then);
    void automaticReinstall();
    void pingFailed(bool retry, const std::string& reason);
    void send(FanPreset preset, const std::vector<FanInfo>& fans, FanHelperProtocol& proxy);
    std::optional<double> targetOf(FanPreset preset, const FanInfo& fan) const;
    void startRamp(const FanRamp& plan, FanPreset preset, std::vector<FanInfo> fans);
    void rampStep(Date start, const FanRamp& plan, FanPreset preset, const std::vector<FanInfo>& fans);
    void startHeartbeat();
    void startFollow();
    void followStep(const std::vector<FanInfo>& reading);
    void handBack();
    void resendStrays(const std::vector<FanInfo>& merged);

    FanControllerEnvironment env_;
    bool inert_ = false;
    std::shared_ptr<Shared> shared_;

    HelperState helper_;
    FanPreset preset_ = FanPreset::automatic;
    std::optional<std::string> message_;
    FanSettings settings_;
    bool hot_ = false;
    std::optional<Date> applyingSince_;
    std::optional<double> cpuMax_;
    std::optional<FanPreset> pendingRestore_;
    int lostTicks_ = 0;
    bool verified_ = false;
    std::optional<Date> wokeAt_;
    bool heldBack_ = false;
    std::shared_ptr<FanHelperProtocol> connection_;
    std::uint64_t connectionGeneration_ = 0;
    // Counts the owner's installs: an automatic restart that ends after one leaves its
    // result unsaid, as the install's is newer.
    std::uint64_t installGeneration_ = 0;
    std::unique_ptr<FanTimer> heartbeat_;
    bool autoReinstalled_ = false;
    Date statusRead_ = Clock::distantPast();
    bool previewed_ = false;
    std::vector<FanInfo> lastFans_;
    std::vector<FanInfo> shownFans_;
    std::unique_ptr<FanTimer> follow_;
    Date followUntil_ = Clock::distantPast();
    FanRoster roster_;
    std::unique_ptr<FanTimer> ramp_;
    std::unique_ptr<FanTimer> wake_;
    // One-shot timers not fired yet; they go with the controller.
    std::map<std::uint64_t, std::unique_ptr<FanTimer>> pending_;
    std::uint64_t nextPending_ = 0;
    std::map<int, int> strayTicks_;
    std::map<int, Date> strayResent_;
    std::map<int, int> strayTries_;
    int rampInFlight_ = 0;
    std::optional<std::vector<int>> previousIDs_;
    bool firstSend_ = false;
};
