/*
 * Builds the row of back button, stretch, title, stretch, and passes the button's click on as the
 * header's own signal, so the owner decides what going back means.
 */
#include "Tavrin_Kelvane/Popover/SubPageHeader.hpp"

#include "TavrinDesign/KeptWidgets.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int symbolSide = 14;

}  // namespace

SubPageHeader::SubPageHeader(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    back_ = new TavrinDesign::KeptToolButton(this);
    back_->setText(QStringLiteral("Назад"));
    back_->setAccessibleName(QStringLiteral("Назад"));
    back_->setAutoRaise(true);
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setIcon(FrameSymbols::icon("chevron.backward", Tint::primary, symbolSide, *back_));
    // The shortcut clicks the button, so the key and the mouse reach the owner through the same
    // signal; Qt ignores the key while the button is hidden or disabled.
    back_->setShortcut(QKeySequence(Qt::Key_Left));
    connect(back_, &QToolButton::clicked, this, &SubPageHeader::back);
    auto* heading = new TavrinDesign::KeptLabel(title, this);
    QFont headline = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    // This stretch and the one after the title share the spare width equally: of 200 spare pixels
    // each takes 100.
    row->addStretch(1);
    row->addWidget(heading, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The title stands centred between the button and the trailing edge.
}
