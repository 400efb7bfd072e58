/*
 * Turns one OverviewRow into child widgets and places them by hand, without a QLayout. set()
 * updates or replaces the children, stores the row and calls place(), which picks the wide or the
 * stacked arrangement from the current width; resizeEvent() and setTitleColumn() call it too.
 * paintEvent() draws just the selection tint and the chevron. heightForWidth() and place() count
 * the same parts, gaps and hints, so a change to either arrangement has to be made in both.
 */
#include "Tavrin_Kelvane/MonitorWindow/OverviewRowView.hpp"

#include "Tavrin_Kelvane/MonitorWindow/MonitorSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/HistoryLineView.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

using namespace TavrinDesign;

constexpr int segments = 20;
constexpr int wideLineHeight = 26;
constexpr int narrowLineHeight = 22;
constexpr int narrowSpacing = 6;
constexpr int baselineGap = 8;
constexpr double selectedTint = 0.08;
constexpr double cornerRadius = 8;
constexpr double maxGap = 120;

AdaptiveColor accent() { return TavrinTokens::accent(TavrinTokens::App::kelvane); }

TavrinHistoryLine historyOf(const OverviewRow& row, Date from, Date to) {
    return TavrinHistoryLine{row.line, from, to, accent(), QString::fromStdString(row.title) + " за 2 часа", maxGap};
}

}  // namespace

int OverviewRowView::wideWidth() const {
    // Six columns leave five gaps. With the title column at its minimum this is 20 + 110 + 120 +
    // 120 + 100 + 150 + 10 + 70 = 700; a wider title column raises the switching point by the same
    // amount.
    return 2 * padX + titleColumn_ + valueWidth + scaleMinimum + lineMinimum + whoWidth + chevronSide + 5 * spacing;
}

int OverviewRowView::titleNeed() const { return title_->sizeHint().width(); }

void OverviewRowView::setTitleColumn(int width) {
    // Clamped before the comparison, so asking for 80 while the column stands at 110 changes
    // nothing and starts no relayout.
    width = std::max(titleMinimum, width);
    if (width == titleColumn_) return;
    titleColumn_ = width;
    // The column is part of wideWidth(), so the size hints, and perhaps the arrangement itself,
    // change with it.
    updateGeometry();
    place();
    update();
}

// row_ already holds the row when set() runs, so the comparisons there find no difference; the
// value and the scale get made because their pointers are still null. title_, line_ and who_ must
// exist before that call, since set() uses them unchecked.
OverviewRowView::OverviewRowView(const OverviewRow& row, Date from, Date to, bool selected, QWidget* parent)
    : QWidget(parent), row_(row), selected_(selected) {
    title_ = new QueueWidgets::LineText(QString::fromStdString(row.title), font(), Tint::secondary, true, false, this);
    line_ = new TavrinHistoryLineView(historyOf(row, from, to), this);
    // The line follows the window as the trace strip above it does: in right to left now
    // stands at the left.
    who_ = new QueueWidgets::LineText(QString::fromStdString(row.who.value_or("")),
                                      fontOfStyle(font(), TextStyle::callout), Tint::secondary, true, false, this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(row.title));
    set(row, from, to, selected);
}

void OverviewRowView::set(const OverviewRow& row, Date from, Date to, bool selected) {
    // A value with neither scale nor unit is shown as plain text, any other as a reading. After
    // this branch exactly one of plain_ and reading_ is set, which valueView() and valueSize()
    // rely on.
    const bool plain = !row.measure && row.unit.empty();
    // The reading has no setters: a changed value makes a new one.
    if (plain) {
        // Deleting a child widget also removes it from its parent, and deleting null does nothing,
        // so neither branch needs a check.
        delete reading_;
        reading_ = nullptr;
        if (!plain_) {
            QFont digits = font();
            digits.setStyleHint(QFont::Monospace);
            plain_ = new QueueWidgets::LineText({}, digits, Tint::primary, true, true, this);
        }
        plain_->setText(QString::fromStdString(row.value));
        plain_->show();
    } else {
        delete plain_;
        plain_ = nullptr;
        // The reading is built from value and unit alone, so a change in the measure does not call
        // for a new one.
        if (!reading_ || row.value != row_.value || row.unit != row_.unit) {
            delete reading_;
            reading_ = new TavrinReading(std::nullopt, QString::fromStdString(row.value),
                                         row.unit.empty() ? std::nullopt : std::optional(QString::fromStdString(row.unit)),
                                         TavrinTokens::Reading::s, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            reading_->show();
        }
    }
    // scale_ is non-null exactly while the row has a measure; heightForWidth() and place() test
    // the pointer instead of the row.
    if (row.measure) {
        if (!scale_) {
            scale_ = new TavrinSegmentBar(QString::fromStdString(row.title), *row.measure, segments, accent(), this);
            scale_->show();
        } else {
            scale_->setMeasure(*row.measure);
        }
    } else {
        delete scale_;
        scale_ = nullptr;
    }
    line_->setLine(historyOf(row, from, to));
    title_->setText(QString::fromStdString(row.title));
    who_->setText(QString::fromStdString(row.who.value_or("")));
    // Has to compare before row_ is overwritten below. A scale, line or who text that comes or
    // goes changes the stacked height, so the parent layout must ask for it again.
    const bool relaid = (row_.who.value_or("").empty() != row.who.value_or("").empty()) ||
                        (row_.line.empty() != row.line.empty()) || !row_.measure != !row.measure;
    row_ = row;
    selected_ = selected;
    setAccessibleName(QString::fromStdString(row.title));
    setAccessibleDescription(QString::fromStdString(row.value + (row.unit.empty() ? "" : " " + row.unit)));
    if (relaid) updateGeometry();
    // Needed even when the height stays the same: a value that goes from "9" to "10" can need more
    // width, and it is aligned at its trailing edge.
    place();
    update();
}

QWidget* OverviewRowView::valueView() const {
    return reading_ ? static_cast<QWidget*>(reading_) : static_cast<QWidget*>(plain_);
}

QSize OverviewRowView::valueSize() const { return valueView()->sizeHint(); }

int OverviewRowView::heightForWidth(int width) const {
    // One line high: 18 of padding plus at least 26, so 44 unless the value or the title is
    // taller.
    if (width >= wideWidth()) return 2 * padY + std::max({wideLineHeight, valueSize().height(), title_->sizeHint().height()});
    // Stacked, each part present adds its gap and its height. With a first line of 20, a history
    // line, a who text of 16 and no scale: 18 + 20 + (6 + 22) + (6 + 16) = 88.
    int height = std::max(valueSize().height(), title_->sizeHint().height());
    if (scale_) height += narrowSpacing + TavrinSegmentBar::rowMaximumHeight;
    if (!row_.line.empty()) height += narrowSpacing + narrowLineHeight;
    if (!row_.who.value_or("").empty()) height += narrowSpacing + who_->sizeHint().height();
    return 2 * padY + height;
}

QSize OverviewRowView::sizeHint() const { return QSize(wideWidth(), heightForWidth(wideWidth())); }

// The wide layout's height: the real one comes from heightForWidth, and a taller minimum
// would make the page's scroll area taller than its rows.
QSize OverviewRowView::minimumSizeHint() const { return QSize(120, heightForWidth(wideWidth())); }

void OverviewRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void OverviewRowView::place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(padX, padY, -padX, -padY);
    // Places a rectangle given from the leading edge, mirrored right to left.
    const auto put = [&](QWidget* w, int x, int y, int wide, int high) {
        if (!w) return;
        // QRect::right() is left + width - 1, hence the + 1. In a row 700 wide, an item at x = 0
        // that is 110 wide starts at 10 left to right and at 690 - 110 = 580 right to left.
        const int left = rtl ? inner.right() + 1 - x - wide : inner.left() + x;
        w->setGeometry(left, inner.top() + y, wide, high);
        w->show();
    };
    QWidget* value = valueView();
    const QSize valueHint = valueSize();
    if (wide()) {
        const int high = inner.height();
        const int fixed = titleColumn_ + valueWidth + whoWidth + chevronSide + 5 * spacing;
        const int free = std::max(0, inner.width() - fixed - scaleMinimum - lineMinimum);
        const int scaleWidth = scaleMinimum + std::min(scaleMaximum - scaleMinimum, free / 2);
        const int lineWidth = inner.width() - fixed - scaleWidth;
        int x = 0;
        put(title_, x, (high - title_->sizeHint().height()) / 2, titleColumn_, title_->sizeHint().height());
        x += titleColumn_ + spacing;
        // The value ends at the trailing edge of its column: one 50 wide starts 70 into the 120. A
        // wider one is held to the column.
        const int valueShown = std::min(valueWidth, valueHint.width());
        put(value, x + valueWidth - valueShown, (high - valueHint.height()) / 2, valueShown, valueHint.height());
        x += valueWidth + spacing;
        if (scale_) {
            const int barHeight = TavrinSegmentBar::rowMaximumHeight;
            put(scale_, x, (high - barHeight) / 2, scaleWidth, barHeight);
        }
        // x advances whether or not there is a scale, and the line's column is kept in the same
        // way, so the columns of rows with equal width and title column stay aligned.
        x += scaleWidth + spacing;
        line_->setVisible(!row_.line.empty());
        if (!row_.line.empty()) put(line_, x, (high - wideLineHeight) / 2, lineWidth, wideLineHeight);
        x += lineWidth + spacing;
        // put() also shows who_ again if the stacked arrangement had hidden it; an empty text
        // still keeps its column.
        put(who_, x, (high - who_->sizeHint().height()) / 2, whoWidth, who_->sizeHint().height());
        return;
    }
    const int firstHigh = std::max(valueHint.height(), title_->sizeHint().height());
    // The value takes its width first and the title gets what remains. With 300 inside and a value
    // of 60, the value starts at 300 - 10 - 7 - 60 = 223 and the title is 223 - 8 = 215 wide.
    const int valueShown = std::min(valueHint.width(), inner.width() - chevronSide - baselineGap - spacing);
    const int valueX = inner.width() - chevronSide - spacing / 2 - valueShown;
    put(value, valueX, (firstHigh - valueHint.height()) / 2, valueShown, valueHint.height());
    put(title_, 0, (firstHigh - title_->sizeHint().height()) / 2, std::max(0, valueX - baselineGap),
        title_->sizeHint().height());
    // y is the bottom of what has been placed so far and grows by the same steps as the height in
    // heightForWidth().
    int y = firstHigh;
    if (scale_) {
        put(scale_, 0, y + narrowSpacing, inner.width(), TavrinSegmentBar::rowMaximumHeight);
        y += narrowSpacing + TavrinSegmentBar::rowMaximumHeight;
    }
    // put() can show a widget but not hide it, so a part the row no longer has must be hidden
    // explicitly.
    line_->setVisible(!row_.line.empty());
    if (!row_.line.empty()) {
        put(line_, 0, y + narrowSpacing, inner.width(), narrowLineHeight);
        y += narrowSpacing + narrowLineHeight;
    }
    const bool hasWho = !row_.who.value_or("").empty();
    who_->setVisible(hasWho);
    if (hasWho) put(who_, 0, y + narrowSpacing, inner.width(), who_->sizeHint().height());
}

void OverviewRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QColor tint = accent().resolved(*this);
        tint.setAlphaF(selectedTint);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, tint);
    }
    // The chevron at the trailing end, level with the first line; it turns down while selected.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(padX, padY, -padX, -padY);
    // The same first-line height as in place(), which keeps the chevron level with the title and
    // the value.
    const int firstHigh = wide() ? inner.height() : std::max(valueSize().height(), title_->sizeHint().height());
    const QPointF centre(rtl ? inner.left() + chevronSide / 2.0 : inner.right() + 1 - chevronSide / 2.0,
                         inner.top() + firstHigh / 2.0);
    // The path is drawn around the origin, and the transforms reach it in reverse order: turned
    // first, then mirrored. A selected chevron therefore points down in both directions; mirrored
    // before the turn, it would point up in right to left.
    painter.translate(centre);
    if (rtl) painter.scale(-1, 1);
    painter.rotate(chevronTurn());
    QColor tertiary = secondaryForeground(palette());
    tertiary.setAlphaF(tertiary.alphaF() * 0.6);
    const double side = chevronSide;
    painter.fillPath(MonitorSymbols::path("chevron.forward", QRectF(-side / 2, -side / 2, side, side)), tertiary);
}

void OverviewRowView::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the parent and brings the matching release here, even when
    // the pointer has left the row by then.
    pressing_ = event->button() == Qt::LeftButton;
    event->accept();
}

void OverviewRowView::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    // Leaving the row before letting go cancels the click. Members are still written after the
    // call, so the handler must not delete this view directly.
    if (pressing_ && inside && event->button() == Qt::LeftButton && onPress) onPress();
    pressing_ = false;
    event->accept();
}
