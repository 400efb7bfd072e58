#pragma once
// The application's owner of the internet guard. It makes the guard's runner over this
// machine (its links, probes, boot-time clock and traffic counters), with ranking carried
// to the privileged helper through the monitor's fan controller on the GUI thread, starts
// it, and turns its reports into published state, action-log entries, notices and pushes.
// It carries out the owner's commands by changing the guard's configuration and handing
// it to the runner, and warns once per month and limit about a paid link's traffic.
//
// Everything here belongs to the GUI thread; the runner's reports and rank requests are
// queued onto it, and are dropped once the controller is gone.

#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardEnvironment.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"
#include "VantorCore/Store/Action.hpp"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FanController;
class NetGuardRunner;

class NetGuardController : public QObject {
    Q_OBJECT

public:
    enum class Published { status, config, history };

    // Paid-usage warnings remembered in "netGuardWarned".
    static constexpr std::size_t warnedKeep = 40;
    // A command's change is read back from the runner this long after it.
    static constexpr int refreshAfterCommandMs = 500;

    struct Options {
        // No runner, no notices, no pushes: the renders fill the published values.
        bool preview = false;
        // The runner's environment but its rank, which the controller gives; by default
        // this machine's, with the owner's portal host.
        std::function<NetGuardEnvironment()> environment;
        // The runner's folder; by default the data directory.
        std::filesystem::path directory;
        // The monitor's fan controller, made on first use; none: ranking fails at once.
        std::function<FanController*()> fans;
        std::function<Date()> now;
        // Posts a notice (title, body, identifier); unset: none.
        std::function<void(const QString& title, const QString& body, const QString& identifier)> notify;
        // Writes an action-log entry; by default the shared action log.
        std::function<void(const VantorStore::Action& action)> log;
        // Hands a history event to the pushes of paired devices; unset: nothing is pushed.
        std::function<void(const NetGuardHistoryEntry& entry)> push;
        // The defaults domain holding "netGuardWarned"; by default the product's.
        std::string defaultsDomain = "com.plorva.TavrinVantor";
        std::optional<std::filesystem::path> defaultsFolder;
    };

    explicit NetGuardController(Options options, QObject* parent = nullptr);
    ~NetGuardController() override;

    const NetGuardStatus& status() const { return status_; }
    const NetGuardConfig& config() const { return config_; }
    const std::vector<NetGuardHistoryEntry>& history() const { return history_; }
    bool previewing() const { return options_.preview; }

    // The per-sample step: takes the runner's configuration and, while the guard is on,
    // brings the helper's state up to date.
    void update();
    // Quitting with the guard on: the runner stops and the helper gives the ranks back.
    void releaseRank();

    void pauseForHour();
    void pauseUntilResumed();
    void resume();
    void setPaused(bool paused);
    void pinForHour(const std::string& link);
    void pinUntilReleased(const std::string& link);
    void unpin();
    void updateLink(const std::string& link, const std::function<void(NetGuardLink&)>& edit);
    void swapLinks(const std::string& first, const std::string& second);
    void updateConfig(const std::function<void(NetGuardConfig&)>& edit);

    // For the renders.
    void preview(NetGuardStatus status, NetGuardConfig config, std::vector<NetGuardHistoryEntry> history);

    // The runner's reports, as they reach the GUI thread.
    void statusChanged(const NetGuardStatus& status);
    void eventHappened(const NetGuardHistoryEntry& entry);

Q_SIGNALS:
    void changed(NetGuardController::Published which);

private:
    struct Link;
    void applyConfig(NetGuardConfig changed);
    void refreshFromRunner();
    void warnAboutPaidUsage(const NetGuardStatus& status);
    void notice(const QString& body, const QString& identifier);

    Options options_;
    std::shared_ptr<Link> link_;
    NetGuardStatus status_;
    NetGuardConfig config_;
    std::vector<NetGuardHistoryEntry> history_;
    std::unique_ptr<NetGuardRunner> runner_;
};
