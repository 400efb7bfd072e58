/*
 * Builds both forms of the block at once, the controls and the helper line, and lets refresh()
 * show one or the other by the helper's state. The widgets stay alive while hidden, so a change of
 * state only switches visibility.
 */
#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"

#include "Tavrin_Kelvane/Fans/FanModePicker.hpp"
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include <QVBoxLayout>

FanControlBlock::FanControlBlock(FanController& fans, bool settingsLink, QWidget* parent)
    : QWidget(parent), fans_(fans), settingsLink_(settingsLink) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    picker_ = new FanModePicker(fans_, this);
    layout->addWidget(picker_);
    status_ = new FanStatus(fans_, this);
    layout->addWidget(status_);
    helperLine_ = new HelperNeededLine(fans_, QStringLiteral("Чтобы управлять вентиляторами, нужен помощник Kelvane."), this);
    layout->addWidget(helperLine_);
    link_ = new LinkButton(QStringLiteral("Настройки вентиляторов…"), this);
    connect(link_, &QPushButton::clicked, this, [] { SettingsWindow::show("fans"); });
    layout->addWidget(link_, 0, Qt::AlignLeading);
    // Observing starts after the widgets exist, because refresh() uses them without null checks;
    // the direct call then sets the first state.
    observation_ = fans_.observe([this] { refresh(); });
    refresh();
}

void FanControlBlock::refresh() {
    const bool ready = fans_.helper().kind == FanController::HelperState::Kind::ready;
    picker_->setVisible(ready);
    status_->setVisible(ready);
    helperLine_->setVisible(!ready);
    helperLine_->refresh();
    link_->setVisible(ready && settingsLink_);
}

// isHidden() reports the link's own flag, so the answer holds even while the window around it is
// not on screen.
bool FanControlBlock::settingsLinkShown() const { return !link_->isHidden(); }
