/*
 * Shows one SystemRow as a symbol beside wrapping text. The constructor leaves both empty; set()
 * stores a new row, hands its parts to the two child widgets and ends in recolour(). A palette
 * change runs recolour() too, because the label carries an explicit text colour that would
 * otherwise stay as it was.
 */
#include "Tavrin_Kelvane/System/IconRow.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbol.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

IconRow::IconRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The symbol's frame is one text line high, rounded up, and aligned to the top, so it stays
    // beside the first line when the text wraps.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    symbol_ = new PopoverSymbol("", PopoverSymbol::Tint::secondary, symbolWidth, lineHeight, this);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(text_, 1);
}

void IconRow::set(const SystemRow& row) {
    if (row == row_) return;
    row_ = row;
    symbol_->set(row_.symbol, row_.warning ? PopoverSymbol::Tint::orange : PopoverSymbol::Tint::secondary);
    text_->setText(QString::fromStdString(row_.text));
    setToolTip(QString::fromStdString(row_.help));
    setAccessibleName(text_->text());
    recolour();
}

QString IconRow::text() const { return text_->text(); }

void IconRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) recolour();
    QWidget::changeEvent(event);
}

void IconRow::recolour() {
    const QColor colour = row_.warning ? TavrinDesign::StatusColors::orange.resolved(*this)
                                       : TavrinDesign::primaryForeground(palette());
    QPalette palette = text_->palette();
    // Leaves the label's palette alone when the colour is already right, which is the usual case
    // when only the text changed.
    if (palette.color(QPalette::WindowText) == colour) return;
    palette.setColor(QPalette::WindowText, colour);
    text_->setPalette(palette);
}
