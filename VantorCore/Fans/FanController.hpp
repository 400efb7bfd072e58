#pragma once
// The application's link to the privileged helper that drives the fans and applies memory
// ceilings. This system has no such helper: the controller reports it unavailable, keeps
// the fans of the last sample for the views, and every request to the helper does nothing.

#include "VantorCore/Fans/FanPreset.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <functional>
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

    FanController();

    // Whether this machine's fans can be driven; never without the helper.
    static bool supported() { return false; }

    const HelperState& helper() const { return helper_; }
    const std::optional<std::string>& message() const { return message_; }
    FanPreset effectivePreset() const { return FanPreset::automatic; }
    const std::vector<FanInfo>& lastFans() const { return lastFans_; }

    // Called when the connection to the helper is lost; never, without a helper.
    std::function<void()> onConnectionLost;

    // The per-sample step: the sample's fans are kept for the views; nothing is driven.
    void update(const std::vector<FanInfo>& fans, std::optional<double> cpuCelsius);

    // Requests to the helper: without one they change nothing. `reinstall` calls its
    // completion at once.
    void refreshHelperState(double now);
    void registerHelper();
    void reinstall(const std::function<void()>& completion);
    void clearLastRank();
    void resetAll();

private:
    HelperState helper_;
    std::optional<std::string> message_;
    std::vector<FanInfo> lastFans_;
};
