#pragma once
// The application's one owner of the network trail. While the owner has the trail on it
// runs the collector (`tavvan nettrail`) as a child, passes the owner's commands to it
// over its standard input, turns the lines it writes into published state, notices,
// action-log entries and pushes, and restarts it after a crash (with back-off), a stall or
// a kill from outside. It also reads the trail's files for the windows.
//
// Everything here belongs to the GUI thread; the child's reader and watcher threads only
// queue their news onto it. Ages (the stall check) are counted on the monotonic clock from
// the launch and from the last health line received, so a machine's sleep never makes a
// healthy collector look stalled.

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailCommand.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "VantorCore/Store/Action.hpp"

#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CollectorChild;

class NetTrailKeeper : public QObject {
    Q_OBJECT

public:
    enum class Published { settings, health, running, day, known };

    // A child older than this, with no health line for as long, is stalled.
    static constexpr double stallAfter = 300;
    // A kill from outside is told to the owner at most this often.
    static constexpr double outsideNoticeEvery = 1800;
    // How long a stopped collector may take to save and exit before it is asked to end.
    static constexpr int terminateAfterMs = 3000;

    struct Options {
        // The collector's program (`tavvan`); none: the trail never runs.
        std::function<std::optional<std::filesystem::path>()> collector;
        // The wall clock and the monotonic clock (seconds); by default the system's.
        std::function<Date()> now;
        std::function<double()> monotonic;
        // Restart delays after the first, second and third crash in a row, in seconds.
        std::vector<double> backoff{60, 300, 1800};
        // Posts a notice (title, body, identifier); unset: none.
        std::function<void(const QString& title, const QString& body, const QString& identifier)> notify;
        // The language of alert notices ("en", "ru" or "he"); by default the application's.
        std::function<std::string()> language;
        // Hands a new-owner alert to the pushes of paired devices that asked for network-
        // trail pushes; unset: nothing is pushed.
        std::function<void(const NetTrailAlert& alert)> push;
        // Writes an action-log entry; by default the shared action log.
        std::function<void(const VantorStore::Action& action)> log;
    };

    explicit NetTrailKeeper(Options options, QObject* parent = nullptr);
    // Stops the collector as at quit, waiting up to three seconds for it to save and exit
    // before it is asked to end (then killed after as long again).
    ~NetTrailKeeper() override;

    const NetTrailSettings& settings() const { return settings_; }
    const std::optional<NetTrailHealth>& health() const { return health_; }
    bool running() const { return running_; }
    const std::optional<NetTrailDay>& day() const { return day_; }
    const std::optional<KnownOwners>& known() const { return known_; }
    bool previewing() const { return preview_; }
    // The running collector's pid, 0 when none runs.
    pid_t collectorPid() const;
    // The delay of the pending restart, none when no restart is pending.
    std::optional<double> pendingRestart() const;
    int crashes() const { return crashes_; }

    // Re-reads the trail's files and checks for a stall.
    void refresh();
    // Refreshes every 30 seconds from now on (the monitor's timer at launch).
    void startRefreshing();
    // Starts the collector when the trail is on and none runs.
    void launch();
    // The owner's switch.
    void setEnabled(bool on);
    // The owner's "Mac notices" switch, saved.
    void setNotifyMac(bool on);
    // Stops the collector: its command pipe is closed, and 3 s later, if that same child
    // still runs, it is sent SIGTERM.
    void stop();
    // Passes one command to the running collector without waiting; nothing without one. A
    // command that does not fit into the pipe now is dropped and said on standard error.
    // A second later the files are read again, once for the commands sent meanwhile.
    void send(const NetTrailCommand& command);
    // Deletes every trail file and switches the trail off; the folder is removed again once
    // a collector still running has exited, unless the trail was switched on meanwhile.
    void deleteTrail();
    // For the renders: 0 the trail off, 1 learning, 2 on with alerts. Nothing is read from
    // disk from then on.
    void preview(int mode);

    // The fixed day the renders show for `key`, updated 40 s before `now`: a claude session
    // with five destinations and a codex session with three, other traffic, and with
    // `alerts` one new owner in each session and its alert.
    static NetTrailDay demoDay(const std::string& key, bool alerts, Date now);

Q_SIGNALS:
    void changed(NetTrailKeeper::Published which);

private:
    struct Link;
    void handleLines(const std::vector<NetTrailMessage>& messages);
    void handle(const NetTrailMessage& message);
    void collectorExited(const std::shared_ptr<CollectorChild>& child, bool signaled, int code);
    void notice(const QString& title, const QString& body);
    void log(const std::string& actor, const std::string& kind, const std::string& detail = {});
    void setRunning(bool running);
    void setUnavailable(const std::string& detail);

    Options options_;
    std::shared_ptr<Link> link_;
    NetTrailSettings settings_;
    std::optional<NetTrailHealth> health_;
    bool running_ = false;
    std::optional<NetTrailDay> day_;
    std::optional<KnownOwners> known_;
    std::shared_ptr<CollectorChild> process_;
    // Children stopped or deleted away that have not exited yet.
    std::vector<std::shared_ptr<CollectorChild>> leaving_;
    std::vector<CollectorChild*> deleteAfterExit_;
    int crashes_ = 0;
    bool stopping_ = false;
    double launchedAt_ = 0;    // monotonic
    double lastHealthAt_ = 0;  // monotonic
    bool killedStalled_ = false;
    std::optional<double> lastOutsideNotice_;  // monotonic; none: never
    QTimer restartTimer_;
    std::optional<double> restartDelay_;
    QTimer refreshTimer_;
    bool refreshAfterSend_ = false;  // a refresh after a command is pending
    bool preview_ = false;
};
