/*
 * Shows what the overload guard is doing now: one row for slowed processes, if there are any, and
 * one with a resume button for each paused tree. setState() and changeEvent() both end in
 * rebuild(), which discards all rows and makes them again from state_, so no row is ever updated
 * in place. A click passes the tree's root to the callback given at construction; the rows
 * themselves change only when a new state arrives.
 */
#include "Tavrin_Kelvane/Guard/GuardLine.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Guard/GuardLineRows.hpp"
#include "Tavrin_Kelvane/Guard/GuardSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int guardLineSymbolSide = 16;
constexpr int guardLineSpacing = 6;
constexpr int guardLineRowSpacing = 4;
constexpr int guardLineMinimumGap = 4;

// One line of text, cut at its tail with an ellipsis when its room is narrower.
class TailCutLabel : public QWidget {
public:
    TailCutLabel(QString text, QColor color, QWidget* parent) : QWidget(parent), text_(std::move(text)), color_(color) {
        // The full text, so a screen reader gets it even when the painted line is cut.
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Rounded up, so 83.2 asks for 84; rounding down would leave the text slightly short of
        // room and cut it.
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), lineHeight());
    }
    QSize minimumSizeHint() const override {
        // As narrow as the ellipsis alone, which lets a layout squeeze the line instead of
        // widening the window for a long name.
        return QSize(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…")))),
                     lineHeight());
    }
    // What the line shows in its present width.
    QString shown() const { return QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, shown());
    }

private:
    int lineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(font()).height())); }

    QString text_;
    QColor color_;
};

char decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // The rows take a single char. A comma passes through, while an empty separator or one outside
    // Latin-1, such as the Arabic U+066B, becomes a full stop.
    const char c = point.isEmpty() ? '\0' : point.at(0).toLatin1();
    return c == '\0' ? '.' : c;
}

// Makes a row holding only its symbol; the caller appends the rest to the row's QHBoxLayout, which
// is why rebuild() may cast to that type. The symbol's name is captured as a view, so its
// characters must outlive the mark.
QWidget* row(std::string_view symbol, QColor symbolColor, const char* tooltip, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setToolTip(QString::fromUtf8(tooltip));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(guardLineSpacing);
    layout->addWidget(new SymbolMark([symbol](const QRectF& box) { return GuardSymbols::path(symbol, box); },
                                     symbolColor, guardLineSymbolSide, line),
                      0, Qt::AlignVCenter);
    return line;
}

}  // namespace

GuardLine::GuardLine(OverloadGuard state, std::function<void(std::int32_t)> resume, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), resume_(std::move(resume)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(guardLineRowSpacing);
    rebuild();
}

void GuardLine::setState(OverloadGuard state) {
    // An equal state leaves the rows alone, so a button isn't replaced under the pointer for
    // nothing.
    if (state == state_) return;
    state_ = std::move(state);
    rebuild();
}

void GuardLine::changeEvent(QEvent* event) {
    // Colours and the decimal separator are fixed in the rows when they are made, so a change of
    // either needs new rows.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange) rebuild();
    QWidget::changeEvent(event);
}

void GuardLine::rebuild() {
    // The old rows go once control is back in the event loop: a press on one of their
    // buttons may still be on its way out.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Until its deferred deletion the old row is still a child of this widget and would be
            // painted beneath the new ones.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the item, and deleting it does not delete its widget.
        delete item;
    }
    const GuardLineRows rows = guardLineRows(state_, decimalSeparator());
    const QColor secondary = TavrinDesign::secondaryForeground(palette());
    if (rows.slowed) {
        QWidget* line = row(GuardSymbols::tortoise, secondary, GuardLineTexts::slowedTooltip, this);
        const QString text = QString::fromStdString(*rows.slowed);
        line->setAccessibleName(text);
        line->layout()->addWidget(new SecondaryLabel(text, line));
        // Takes up the spare width, keeping symbol and text together at the leading edge.
        static_cast<QHBoxLayout*>(line->layout())->addStretch(1);
        layout_->addWidget(line);
    }
    const QColor orange = TavrinDesign::StatusColors::orange.resolved(*this);
    for (const GuardLineRows::Paused& paused : rows.paused) {
        QWidget* line = row(GuardSymbols::pauseCircle, orange, GuardLineTexts::pausedTooltip, this);
        const QString text = QString::fromStdString(paused.text);
        line->setAccessibleName(text);
        auto* layout = static_cast<QHBoxLayout*>(line->layout());
        // With the only stretch in the row, the text takes the spare width, and it gives way when
        // room is short.
        layout->addWidget(new TailCutLabel(text, TavrinDesign::primaryForeground(palette()), line), 1);
        layout->addSpacing(guardLineMinimumGap);
        auto* button = new LinkButton(QString::fromUtf8(GuardLineTexts::resume), line);
        button->setToolTip(QString::fromUtf8(GuardLineTexts::resumeTooltip));
        // The root is copied because `paused` belongs to the local `rows`, gone long before a
        // click.
        connect(button, &QPushButton::clicked, this, [this, root = paused.root] {
            // An empty callback is allowed; the button then does nothing.
            if (resume_) resume_(root);
        });
        layout->addWidget(button);
        layout_->addWidget(line);
    }
}
