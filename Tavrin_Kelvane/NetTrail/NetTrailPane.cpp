#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"

#include <QVBoxLayout>

NetTrailPane::NetTrailPane(NetTrailKeeper& keeper, std::function<void()> open, QWidget* parent)
    : QWidget(parent), keeper_(keeper) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new PaneGroup(QStringLiteral("Сетевой след"), this);
    outer->addWidget(group);
    trail_ = new CheckRow(QStringLiteral("Записывать, куда ходят ИИ-сессии в сети"),
                          [this](bool on) { keeper_.setEnabled(on); }, this);
    group->add(trail_);
    group->add(paneNote(QStringLiteral("Только наблюдение. Сводки остаются на этом Mac 30 дней; уведомление — о "
                                       "новом владельце сети."),
                        this));
    notices_ = new CheckRow(QStringLiteral("Уведомлять на этом Mac"), [this](bool on) { keeper_.setNotifyMac(on); },
                            this);
    group->add(notices_);
    open_ = new LinkButton(QStringLiteral("Открыть сетевой след…"), this);
    connect(open_, &LinkButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    group->add(open_);
    connect(&keeper_, &NetTrailKeeper::changed, this, [this](NetTrailKeeper::Published which) {
        if (which == NetTrailKeeper::Published::settings) redraw();
    });
    redraw();
}

void NetTrailPane::redraw() {
    trail_->setChecked(keeper_.settings().enabled);
    notices_->setChecked(keeper_.settings().notifyMac);
    notices_->setVisible(keeper_.settings().enabled);
}
