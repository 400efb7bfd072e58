#pragma once
// The general settings: starting at login and opening the window at launch, the automatic
// check for this program's updates (the monitor's self-updater's) and the way to the
// updates of other programs, and help: the guide and the first-run tour once more. While
// open the switches follow their settings, whoever changes them.

#include <QWidget>

class LinkButton;
class Monitor;
class SettingsToggle;

class GeneralPane : public QWidget {
public:
    explicit GeneralPane(Monitor& monitor, QWidget* parent = nullptr);

    SettingsToggle* loginToggle() const { return login_; }
    SettingsToggle* atLaunchToggle() const { return atLaunch_; }
    SettingsToggle* updatesToggle() const { return updates_; }
    LinkButton* updatesLink() const { return updatesLink_; }
    LinkButton* guideLink() const { return guide_; }
    LinkButton* tourLink() const { return tour_; }

    // The why line of the automatic check: the update host when the build names one.
    static QString updatesWhy(const std::string& updateHost);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Monitor& monitor_;
    SettingsToggle* login_ = nullptr;
    SettingsToggle* atLaunch_ = nullptr;
    SettingsToggle* updates_ = nullptr;
    LinkButton* updatesLink_ = nullptr;
    LinkButton* guide_ = nullptr;
    LinkButton* tour_ = nullptr;
};
