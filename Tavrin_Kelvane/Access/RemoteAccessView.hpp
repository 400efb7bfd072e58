#pragma once
// The main window's "Устройства и доступ": the remote-access switch, pairing a new device
// with a one-time code (its QR code, its link and the code itself), the paired devices
// with their permissions, the watchdog's line, the screen-server warning, and this
// machine's name. The switch writes the remote folder's marker and shows the marker as it
// is afterwards; switching on also makes sure the session host runs, started from the
// application's `tavvan` on a worker thread so the window never waits for it. Leaving a
// pairing (its "Отмена", switching off) closes its code at once. Every 3 s the devices
// and the watchdog are read again, and the contact lines follow the clock; a device more
// than before ends the shown pairing. The column is `contentWidth` wide, wider where a line
// that does not wrap needs it (at larger text).

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "Tavrin_Kelvane/Access/ScreenSharingWarning.hpp"

#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DeviceRow;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class RemoteAccessView : public QScrollArea {
public:
    static constexpr int contentWidth = 480;
    static constexpr const char* hostErrorText = "Не удалось запустить сервер сессий (tavvan term-host).";

    // The devices that take the watchdog's notices and its last check-in.
    using Watchers = std::pair<std::vector<std::string>, std::optional<Date>>;

    struct Options {
        // `tavvan`, which starts the session host; none: the host cannot be started.
        std::optional<std::filesystem::path> tool;
        std::string socket;  // empty: the session host's usual socket
        double startTimeout = 5.0;
        // None given, or none answered: no watchdog line.
        std::function<std::optional<Watchers>()> watchers;
        // The ids of the devices that take push notices; none given: the stored registrations.
        std::function<std::set<std::string>()> notified;
        ScreenSharingWarning::Options screen;
        std::chrono::milliseconds tick{3000};
        std::function<Date()> now;
        // The relay's host in the watchdog's line; empty: the relay's own.
        std::string relayHost;
        // The section that ends the view (the assistant connector's), made once; none: none.
        std::function<QWidget*(QWidget* parent)> connector;
    };

    explicit RemoteAccessView(Options options, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QCheckBox* enabledSwitch() const { return switch_; }
    QLabel* hostError() const { return hostError_; }
    // The device part, shown while remote access is on.
    QWidget* devicePart() const { return devicePart_; }
    QPushButton* pairButton() const { return pairButton_; }
    // The pairing block's parts while it is shown.
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* copyButton() const { return copy_; }
    QLabel* qrCode() const { return qr_; }
    const std::optional<Remote::PairingInfo>& pairing() const { return pairing_; }
    std::vector<DeviceRow*> rows() const;
    QLabel* watchdogLine() const { return watchdog_; }
    ScreenSharingWarning* screenWarning() const { return warning_; }
    // While a host start runs on its worker.
    bool starting() const { return starting_; }

    // The owner's switch, as the switch's click does.
    void switchTo(bool on);
    void startPairing();
    void cancelPairing();
    // What the 3-second timer does.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Date now() const { return options_.now(); }
    void startHost();
    void showPairing();
    void showDevices();
    void showWatchdog();
    void showWarning();
    void reloadDevices();

    Options options_;
    QWidget* content_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QLabel* hostError_ = nullptr;
    QWidget* devicePart_ = nullptr;
    QVBoxLayout* pairingBox_ = nullptr;
    QVBoxLayout* rowsBox_ = nullptr;
    QVBoxLayout* warningBox_ = nullptr;
    QPushButton* pairButton_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* watchdog_ = nullptr;
    ScreenSharingWarning* warning_ = nullptr;

    std::vector<RemoteIdentity::Device> devices_;
    std::optional<Watchers> watchers_;
    std::optional<Remote::PairingInfo> pairing_;
    Date expires_{};
    bool pairingShown_ = false;
    bool starting_ = false;
    QTimer tick_;
};
