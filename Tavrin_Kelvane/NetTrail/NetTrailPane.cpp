/*
 * Builds the settings group for the trail: two switches and a link. The switches hold no state of
 * their own but read and write the keeper through callbacks, and the keeper's settings signal
 * brings them up to date, so a change made elsewhere shows here too. The keeper is held by
 * reference and must outlive the pane.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"

#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"

#include <QVBoxLayout>

NetTrailPane::NetTrailPane(NetTrailKeeper& keeper, std::function<void()> open, QWidget* parent)
    : QWidget(parent), keeper_(keeper) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(QStringLiteral("Сетевой след"), this);
    outer->addWidget(group);
    trail_ = new SettingsToggle(QStringLiteral("Записывать, куда ходят ИИ-сессии в сети"),
                                QStringLiteral("Только наблюдение. Сводки остаются на этом Mac 30 дней; уведомление — о "
                                               "новом владельце сети."),
                                {[this] { return keeper_.settings().enabled; }, [this](bool on) { keeper_.setEnabled(on); }},
                                group);
    group->add(trail_);
    notices_ = new SettingsToggle(
        QStringLiteral("Уведомлять на этом Mac"), std::nullopt,
        {[this] { return keeper_.settings().notifyMac; }, [this](bool on) { keeper_.setNotifyMac(on); }}, group);
    group->add(notices_);
    open_ = new LinkButton(QStringLiteral("Открыть сетевой след…"), group);
    // The callback is moved into the connection and may be empty, in which case a click does
    // nothing.
    connect(open_, &LinkButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    group->add(open_);
    connect(&keeper_, &NetTrailKeeper::changed, this, [this](NetTrailKeeper::Published which) {
        // Health and day changes arrive often and do not affect the switches.
        if (which == NetTrailKeeper::Published::settings) redraw();
    });
    redraw();
}

CheckRow* NetTrailPane::trailSwitch() const { return trail_->check(); }
CheckRow* NetTrailPane::noticeSwitch() const { return notices_->check(); }

void NetTrailPane::redraw() {
    trail_->reload();
    notices_->reload();
    // The notice switch is shown only while the trail is on; its stored value is kept when hidden.
    notices_->setVisible(keeper_.settings().enabled);
}
