#pragma once
// One paired device in the remote-access section: its kind's symbol, its name as the
// device gave it, its contact line, a bell while it takes push notices, and its
// permissions, read from and written to the screen and runner lists each time: "Экран"
// for every device, "Ridero RE" only for a Mac, and "Отозвать", which forgets it. Under a
// Mac that may send jobs here sit this Mac's lending options. After each change `changed`
// is told, so the section reads the devices again.

#include "LinkCore/RemoteIdentity.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class RunnerDeviceOptions;

class DeviceRow : public QWidget {
public:
    static constexpr const char* phoneScreenTip =
        "Это устройство сможет видеть экран этого Mac и управлять им в Tavrin Kelvane. Пароль учётной записи Mac "
        "всё равно спросят.";
    static constexpr const char* macScreenTip =
        "Этот Mac сможет видеть экран этого Mac и управлять им через его VNC-сервер. Пароль учётной записи "
        "всё равно спросят.";
    static constexpr const char* runnerTip = "Этот Mac сможет запускать здесь ridero RE из своей очереди, пока вы не за этим Mac.";

    DeviceRow(const RemoteIdentity::Device& device, bool notified, Date now, std::function<void()> changed,
              QWidget* parent = nullptr);

    const std::string& id() const { return id_; }
    // The contact line as of `now`.
    void setNow(Date now);
    QCheckBox* screenBox() const { return screen_; }
    // None for a phone.
    QCheckBox* runnerBox() const { return runner_; }
    QPushButton* revokeButton() const { return revoke_; }
    // While the device is a Mac that may send jobs here.
    RunnerDeviceOptions* runnerOptions() const { return runnerOptions_; }
    // The bell, while the device takes push notices.
    QWidget* bell() const { return bell_; }

private:
    std::string id_;
    std::optional<Date> lastSeen_;
    QLabel* contact_ = nullptr;
    std::function<void()> changed_;
    QCheckBox* screen_ = nullptr;
    QCheckBox* runner_ = nullptr;
    QPushButton* revoke_ = nullptr;
    RunnerDeviceOptions* runnerOptions_ = nullptr;
    QWidget* bell_ = nullptr;
};
