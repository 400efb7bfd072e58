/*
 * Keeps one link and builds a new popup for each opening. toggle either closes the visible popup
 * or creates, fills, sizes and places one before showing it. Closing schedules the popup's
 * deletion, which in the end clears the guarded pointer.
 */
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

HowItWorks::HowItWorks(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), link_(new LinkButton(QStringLiteral("Как это работает"), this)) {
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(link_);
    connect(link_, &QPushButton::clicked, this, [this] { toggle(); });
}

// Both checks are needed: a closed popup is deleted a little later, so the pointer can still be
// set while nothing is on screen.
bool HowItWorks::shown() const { return popup_ != nullptr && popup_->isVisible(); }

void HowItWorks::toggle() {
    if (shown()) {
        popup_->close();
        return;
    }
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    // The click outside that closes the popup is not passed on: a click on the link then
    // closes it rather than opening it again.
    popup_->setAttribute(Qt::WA_NoMouseReplay);
    popup_->setFrameShape(QFrame::StyledPanel);
    popup_->setFixedWidth(popupWidth);
    auto* label = new QLabel(text_, popup_);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout));
    auto* stack = new QVBoxLayout(popup_);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->addWidget(label);
    // Comes after the fixed width and the text, because the height of a wrapped label depends on
    // both.
    popup_->adjustSize();
    // Left edges line up in a left-to-right layout, right edges otherwise: under a link 120 wide
    // the popup starts at 120 - 320 = -200 and ends at the link's right edge.
    const QPoint below = link_->mapToGlobal(QPoint(link_->isRightToLeft() ? link_->width() - popupWidth : 0,
                                                   link_->height()));
    popup_->move(below);
    popup_->show();
}
