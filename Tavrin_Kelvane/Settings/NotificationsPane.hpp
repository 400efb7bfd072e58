#pragma once
// Which notices are sent: one checkbox per alert rule, the UPS the machine hangs on (while
// a UPS is read), and the VPN's drop notices with the tunnels the owner stopped watching,
// both the monitor's VPN controller's own. While open the pane follows the stored rules
// and the controller, whoever changes them.

#include "VantorCore/Alerts/AlertWatch.hpp"

#include <QWidget>

#include <map>
#include <optional>

class CheckRow;
class LinkButton;
class Monitor;
class QLabel;
class SettingsGroup;
class SettingsToggle;
class VPNController;
struct PowerReading;

class NotificationsPane : public QWidget {
public:
    NotificationsPane(Monitor& monitor, QWidget* parent = nullptr);

    // Shows the stored values and the latest UPS reading again.
    void reload();

    CheckRow* ruleBox(AlertRule rule) const { return rules_.at(rule); }
    SettingsGroup* powerGroup() const { return power_; }
    SettingsToggle* vpnNotify() const { return vpnNotify_; }
    QLabel* ignoredLine() const { return ignored_; }
    LinkButton* watchAllLink() const { return watchAll_; }

    // The label of an alert rule's checkbox.
    static QString ruleTitle(AlertRule rule);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Monitor& monitor_;
    VPNController& vpn_;
    std::map<AlertRule, CheckRow*> rules_;
    SettingsGroup* power_ = nullptr;
    QLabel* powerText_ = nullptr;
    SettingsToggle* vpnNotify_ = nullptr;
    QWidget* ignoredRow_ = nullptr;
    QLabel* ignored_ = nullptr;
    LinkButton* watchAll_ = nullptr;
};
