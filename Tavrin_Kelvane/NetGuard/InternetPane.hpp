#pragma once
// The internet guard's pane of the settings: the guard's switch, its one-line state with
// the pause or release control (or the line that says the helper is needed), the links in
// order with their switches, paid marks, moves and pins, the notices, the check settings
// and the last switches. It keeps nothing of its own: every change goes through the
// controller at once, and the pane is drawn anew (on the next turn of the event loop)
// whenever the controller or the helper's state publishes, or the palette changes.

#include "Platform/Clock.hpp"
#include "VantorCore/Fans/FanController.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <QWidget>

#include <functional>
#include <string>

class NetGuardController;

class InternetPane : public QWidget {
public:
    // History entries listed at most (the newest ones).
    static constexpr std::size_t historyShown = 20;

    InternetPane(NetGuardController& guardian, const FanController& fans, std::function<Date()> now = {},
                 QWidget* parent = nullptr);

    // The groups that start closed.
    void setShowOthers(bool open);
    void setShowChecks(bool open);
    void setShowHistory(bool open);
    // Draws now (otherwise the next turn of the event loop does).
    void redraw();

protected:
    // The drawn symbols hold their colours: a new palette draws the pane anew.
    void changeEvent(QEvent* event) override;

private:
    void scheduleRedraw();
    QWidget* build();
    QWidget* linkRow(const NetGuardLinkStatus& link, const std::string* above, const std::string* below,
                     QWidget* parent);

    NetGuardController& guardian_;
    const FanController& fans_;
    std::function<Date()> now_;
    FanController::Observation observation_;
    bool showOthers_ = false;
    bool showChecks_ = false;
    bool showHistory_ = false;
    bool pending_ = false;
    QWidget* body_ = nullptr;
};
