/*
 * Lays the runs out as one continuous text with a format range per run, and uses that same layout
 * for measuring and for drawing. lay does the work: extentAt calls it for the size hints and
 * heightForWidth, and paintEvent calls it at the widget's width. The setters and a font change
 * invalidate the kept picture, which paintEvent also keys by a sum over the content.
 */
#include "TavrinDesign/StyledRunsLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace TavrinDesign {

StyledRunsLabel::StyledRunsLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StyledRunsLabel::setRuns(std::vector<Run> runs) {
    // Equal runs leave the kept picture and the parent's layout untouched.
    if (runs == runs_) return;
    runs_ = std::move(runs);
    picture_.invalidate();
    updateGeometry();
    update();
}

void StyledRunsLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    // Alignment moves the lines within the width but changes no size, so updateGeometry is not
    // needed.
    picture_.invalidate();
    update();
}

QString StyledRunsLabel::text() const {
    QString all;
    for (const Run& run : runs_) all += run.text;
    return all;
}

// Expects a fresh layout and returns its extent. The width returned is the larger of the one asked
// for and the widest line, because a word longer than `width` is not broken and sticks out.
StyledRunsLabel::Extent StyledRunsLabel::lay(QTextLayout& layout, double width) const {
    const QString shown = text();
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::WordWrap);
    // Each paragraph reads in the direction of its own words.
    option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const Run& run : runs_) {
        QTextCharFormat format;
        if (run.semibold) format.setFontWeight(QFont::DemiBold);
        if (run.color.isValid()) format.setForeground(run.color);
        // Ranges count in QString units over the joined text: "Disk" and " full" give {0, 4} and
        // {4, 5}. They match only while text() joins the runs in this order with nothing between
        // them.
        formats.append({start, static_cast<int>(run.text.size()), format});
        start += static_cast<int>(run.text.size());
    }
    layout.setFormats(formats);
    Extent extent;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read, as it decides which words the line
        // takes.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, extent.height));
        extent.height += line.height();
        extent.ideal = std::max(extent.ideal, line.naturalTextWidth());
    }
    layout.endLayout();
    extent.width = std::max(width, extent.ideal);
    return extent;
}

StyledRunsLabel::Extent StyledRunsLabel::extentAt(double width) const {
    QTextLayout layout;
    return lay(layout, width);
}

// A word-wrapped label's own width for its text: about as wide as a fifth more than it is
// high, at most 80 "x" wide, then narrowed to its widest line.
QSize StyledRunsLabel::naturalSize() const {
    const int widest = QFontMetrics(font()).horizontalAdvance(u'x') * 80;
    int width = widest;
    Extent extent = extentAt(width);
    if (extent.width != 0) {
        // Treats height times width as a fixed area and solves for a width of 5/3 the height. An
        // extent 560 wide and 160 high gives the root of 149333, so 386.
        width = static_cast<int>(std::sqrt(5 * extent.height * extent.width / 3));
        extent = extentAt(std::min(width, widest));
        // Rewrapping can make the text higher than the area suggested. If 386 wide turns out 240
        // high, 1158 is below 1200, and the width grows to the root of 2 * 240 * 386, which is
        // 430.
        if (width * 3 < 5 * extent.height) {
            width = static_cast<int>(std::sqrt(2 * extent.height * extent.width));
            extent = extentAt(std::min(width, widest));
        }
    }
    const Extent natural = extentAt(extent.ideal);
    return {static_cast<int>(std::ceil(natural.width)), static_cast<int>(std::ceil(natural.height))};
}

QSize StyledRunsLabel::sizeHint() const { return naturalSize(); }

QSize StyledRunsLabel::minimumSizeHint() const {
    // As narrow as its widest word, as high as one line.
    const QSize natural = naturalSize();
    // At width 0 each word takes a line of its own, so the widest line is the widest word.
    const int narrowest = static_cast<int>(std::ceil(extentAt(0).width));
    const int oneLine = static_cast<int>(std::ceil(extentAt(QWIDGETSIZE_MAX).height));
    return {narrowest, std::min(oneLine, natural.height())};
}

int StyledRunsLabel::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(extentAt(std::max(width, 0)).height));
}

void StyledRunsLabel::paintEvent(QPaintEvent*) {
    // The sum covers text, weights, colours and alignment, but not run lengths; a boundary moved
    // within the same text relies on the invalidate() in setRuns. Anything new that lay draws from
    // needs a place in the sum or an invalidate() where it changes.
    std::size_t sum = std::hash<QString>{}(text());
    for (const Run& run : runs_) {
        mixContent(sum, run.semibold ? 1 : 2);
        mixContent(sum, run.color.rgba());
    }
    mixContent(sum, static_cast<std::size_t>(alignment_.toInt()));
    picture_.paint(*this, sum, [this](QPainter& painter) {
        QTextLayout layout;
        lay(layout, width());
        layout.draw(&painter, QPointF(0, 0));
    });
}

void StyledRunsLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        picture_.invalidate();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

}  // namespace TavrinDesign
