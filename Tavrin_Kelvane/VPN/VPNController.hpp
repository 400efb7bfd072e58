#pragma once
// The application's view of this machine's VPN tunnels. After each sample it hands the
// VPN reading (without the tunnels the owner stopped watching) to the VPN watch, keeps the
// tunnels that are up, records each drop (the list, "vpn-drops.json", the action log),
// tells the owner of drops with a notice and a push to the paired devices, and, while the
// owner asks for it, holds the login manager's idle lock while a VPN is up on power.
//
// The settings: "vpnKeepAwake" (off unless stored), "vpnNotify" (on unless stored off)
// and "vpnIgnored" (a list of tunnel names). Everything runs on the GUI thread.

#include "VantorCore/NetTrail/VPNWatch.hpp"
#include "VantorCore/Store/Action.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QObject>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class VPNController : public QObject {
    Q_OBJECT

public:
    struct Up {
        std::string name;
        Date since;
        friend bool operator==(const Up&, const Up&) = default;
    };

    // One push of a drop: the texts per language come from `build`; `done` hears how many
    // devices took it.
    struct PushRequest {
        std::function<std::pair<std::string, std::string>(AppLanguage)> build;
        std::function<void(std::size_t accepted)> done;
    };

    struct Hooks {
        std::function<Date()> now;
        std::filesystem::path dropsFile;
        std::function<void(const VantorStore::Action&)> log;
        // The owner's notice; none: no notice.
        std::function<void(const std::string& title, const std::string& body)> notice;
        // Takes the idle lock: its descriptor, or none when refused.
        std::function<std::optional<int>()> takeIdleLock;
        // How many paired devices with a token want VPN pushes, whether remote access is on,
        // this machine's name for them, and the send itself.
        std::function<std::size_t()> pushWanted;
        std::function<bool()> remoteEnabled;
        std::function<std::string()> machineName;
        std::function<void(PushRequest)> push;
        // Runs `retry` after 20 s on the GUI thread.
        std::function<void(std::function<void()> retry)> later;
    };

    static constexpr double quietAfterAnnounce = 300;  // seconds
    static constexpr int pushAttempts = 9;

    // Empty hooks take this machine's: the data directory, the action log, the system bus's
    // logind, the paired devices; no notice.
    explicit VPNController(Hooks hooks, QObject* parent = nullptr);
    ~VPNController() override;

    // After each sample: the reading and the battery's on-AC flag (none: no battery).
    void update(const VPNDetect::Reading& reading, std::optional<bool> onAC);
    void willSleep();
    void didWake();
    // Quitting: the idle lock goes for good.
    void stop();
    void ignore(const std::string& name);
    void watchAll();
    void setKeepAwake(bool on);
    void setNotify(bool on);
    // Fills the lists for a render, with no lock, file, log entry or notice.
    void setPreview(std::vector<Up> up, std::vector<VPNDrop> drops);

    const std::vector<Up>& up() const { return up_; }
    const std::vector<VPNDrop>& drops() const { return drops_; }
    bool holding() const { return lock_ >= 0; }
    bool keepAwake() const { return keepAwake_; }
    bool notify() const { return notify_; }
    const std::set<std::string>& ignored() const { return ignored_; }
    bool hasContent() const { return !up_.empty() || !drops_.empty() || !ignored_.empty() || keepAwake_; }

Q_SIGNALS:
    void changed();

private:
    void applyKeepAwake();
    void record(const VPNDrop& drop);
    void sendPush(const VPNDrop& drop, int attempt, int round);

    Hooks hooks_;
    VPNWatch watch_;
    std::vector<Up> up_;
    std::vector<VPNDrop> drops_;
    bool keepAwake_ = false;
    bool notify_ = true;
    std::set<std::string> ignored_;
    bool onPower_ = true;
    bool stopped_ = false;
    int lock_ = -1;
    std::map<std::string, int> pushRound_;
    std::map<std::string, Date> pushed_;
};
