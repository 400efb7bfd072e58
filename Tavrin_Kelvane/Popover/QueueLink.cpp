/*
 * Builds the one-line button that leads to the queue and keeps its summary and warning current.
 * The constructor lays out the fixed parts once; display() then changes only the summary text, the
 * accessible description and the warning's visibility. event() picks the tooltip by where the
 * pointer rests.
 */
#include "Tavrin_Kelvane/Popover/QueueLink.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

namespace {

constexpr int linkSpacing = 8;
constexpr int linkSymbolSide = 16;
constexpr int linkWarningSide = 14;

}  // namespace

QueueLink::QueueLink(QWidget* parent) : RowButton(parent) {
    setToolTip(QStringLiteral("Ridero RE в очереди Mac: открыть очередь"));
    setAccessibleName(QStringLiteral("Очередь ИИ"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(linkSpacing);
    row->addWidget(new FrameSymbols::SymbolView("list.bullet.rectangle", Tint::secondary, linkSymbolSide, this), 0,
                   Qt::AlignVCenter);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    row->addWidget(new QueueWidgets::LineText(QStringLiteral("Очередь ИИ"), semibold, Tint::primary, false, false, this),
                   0, Qt::AlignVCenter);
    summary_ = new QueueWidgets::LineText(QStringLiteral("пусто"), font(), Tint::secondary, true, true, this);
    row->addWidget(summary_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    warning_ = new FrameSymbols::SymbolView("exclamationmark.triangle.fill", Tint::orange, linkWarningSide, this);
    warning_->setToolTip(QStringLiteral("Служба симуляторов не отвечает"));
    // Hidden until display() gets a health state that calls for it.
    warning_->hide();
    row->addWidget(warning_, 0, Qt::AlignVCenter);
    // The chevron's side follows the caption text size for this font, with the fraction cut off.
    const int chevron = static_cast<int>(TavrinDesign::scaledPoints(TavrinDesign::TextStyle::caption, font()));
    row->addWidget(new FrameSymbols::SymbolView("chevron.forward", Tint::secondary, chevron, this), 0, Qt::AlignVCenter);
}

void QueueLink::display(const std::vector<QueueTicket>& tickets, const std::optional<SimHealth>& health) {
    const QString summary = QString::fromStdString(LoadPageFigures::queueSummary(tickets));
    // An unchanged summary is left alone, which spares a new layout on each redraw. When it does
    // change, updateGeometry() tells the row's layout to ask for the text's new width.
    if (summary != summary_->text()) {
        summary_->setText(summary);
        summary_->updateGeometry();
    }
    setAccessibleDescription(summary);
    warning_->setVisible(LoadPageFigures::simulatorsNotResponding(health));
}

QString QueueLink::summary() const { return summary_->text(); }

// Asks whether the symbol was hidden explicitly. isVisible() would also be false while the popover
// itself is not on screen.
bool QueueLink::warns() const { return !warning_->isHidden(); }

bool QueueLink::event(QEvent* event) {
    // A hidden widget keeps its last geometry, so warns() is tested first; otherwise the warning's
    // tip could appear over an empty spot.
    if (event->type() == QEvent::ToolTip && warns()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Both the event position and the symbol's geometry are in this button's coordinates, so
        // they compare directly.
        if (warning_->geometry().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), warning_->toolTip(), this);
            return true;
        }
    }
    return RowButton::event(event);
}
