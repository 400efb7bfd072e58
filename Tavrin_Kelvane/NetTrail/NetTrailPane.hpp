#pragma once
// The network trail's group in the settings: the owner's switch of the trail with its
// explanation, the switch of notices on this machine (only while the trail is on), and a
// link to the trail's section of the main window. It shows no state of the collector, and
// redraws whenever the keeper publishes its settings.

#include <QWidget>

#include <functional>

class CheckRow;
class LinkButton;
class NetTrailKeeper;
class SettingsToggle;

class NetTrailPane : public QWidget {
public:
    NetTrailPane(NetTrailKeeper& keeper, std::function<void()> open, QWidget* parent = nullptr);

    CheckRow* trailSwitch() const;
    CheckRow* noticeSwitch() const;
    LinkButton* openLink() const { return open_; }

private:
    void redraw();

    NetTrailKeeper& keeper_;
    SettingsToggle* trail_ = nullptr;
    SettingsToggle* notices_ = nullptr;
    LinkButton* open_ = nullptr;
};
