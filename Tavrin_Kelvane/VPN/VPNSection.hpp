#pragma once
// The network card's VPN section, "VPN: отключения": the tunnels up now (each with a
// button that stops watching it), the keep-awake switch with what it does now, the state
// of the drop notices (a link to the notifications settings), the last four drops with
// their explanations and, while tunnels are ignored, the way to watch them all again. It
// follows the controller; the card shows it only while the controller has something.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSection.hpp"

#include <QPointer>

class CheckRow;
class LinkButton;
class QLabel;
class QToolButton;
class QVBoxLayout;
class VPNController;

class VPNSection : public Cards::CardSection {
public:
    explicit VPNSection(VPNController& vpn, QWidget* parent = nullptr);

    void redraw();

    QLabel* noneLine() const { return none_; }
    CheckRow* keepAwakeBox() const { return keepAwake_; }
    QLabel* keepAwakeNote() const { return keepAwakeNote_; }
    LinkButton* noticeLink() const { return notice_; }
    LinkButton* watchAllLink() const { return watchAll_; }
    // The rows of the tunnels up and of the drops shown, in order.
    QStringList tunnelNames() const;
    QStringList dropLines() const;
    QToolButton* ignoreButton(int row) const;

private:
    QPointer<VPNController> vpn_;
    QLabel* none_ = nullptr;
    QWidget* tunnels_ = nullptr;
    QVBoxLayout* tunnelRows_ = nullptr;
    CheckRow* keepAwake_ = nullptr;
    QLabel* keepAwakeNote_ = nullptr;
    LinkButton* notice_ = nullptr;
    QLabel* dropsHeading_ = nullptr;
    QWidget* drops_ = nullptr;
    QVBoxLayout* dropRows_ = nullptr;
    LinkButton* watchAll_ = nullptr;
};
