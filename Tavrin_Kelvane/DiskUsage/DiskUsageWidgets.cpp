/*
 * Supplies the parts the disk-usage screen is assembled from: layout helpers, labels, bars,
 * line-drawn symbols and a spinner. Colours are passed around as tints and become real colours in
 * color(), against a palette given at that moment, so painted parts follow a change of theme at
 * their next paint. Horizontal positions in the bars are measured from the leading edge and
 * mirrored for right to left. UsageBar walks its segments twice, once to paint and once to find a
 * tooltip, and the two walks have to stay in step.
 */
#include "Tavrin_Kelvane/DiskUsage/DiskUsageWidgets.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/HueColors.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace DiskUsageWidgets {

namespace DiskUsageWidgetsFile {

using TavrinDesign::HueColors::blue;
using TavrinDesign::HueColors::gray;
using TavrinDesign::HueColors::pink;
using TavrinDesign::HueColors::purple;
using TavrinDesign::HueColors::teal;

// A label whose text takes a named colour of its parent's palette, again whenever that
// palette changes (so a label made before it joined a dark window still turns light).
class ToneLabel : public QLabel {
public:
    // Without a tint the label keeps the palette it inherits. With one it is coloured at once,
    // from the parent's palette or, lacking a parent, the default one.
    ToneLabel(const QString& text, std::optional<DiskUsageTexts::Tint> tint, QWidget* parent)
        : QLabel(text, parent), tint_(tint) {
        tone();
    }
    void setTint(DiskUsageTexts::Tint tint) {
        tint_ = tint;
        tone();
    }

protected:
    // A new parent counts as much as a new palette, because the tint is worked out from the
    // parent's palette.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) tone();
    }

private:
    // Replaces only the text colour and leaves the other roles of the label's palette as they are.
    // setPalette() sends a PaletteChange straight back to changeEvent(), and toning_ stops that
    // from calling this method again without end.
    void tone() {
        if (!tint_ || toning_) return;
        toning_ = true;
        // The label's own text colour is the one this method overwrites, so deriving the tint from
        // it would build on an earlier result. The parent's palette is untouched by that.
        const QPalette source = parentWidget() ? parentWidget()->palette() : QPalette();
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color(*tint_, source));
        setPalette(p);
        toning_ = false;
    }

    std::optional<DiskUsageTexts::Tint> tint_;
    bool toning_ = false;
};

// A one-line label that shortens its text in the middle to fit, so the start and the end of a path
// both stay readable. The full string stays in text(); the cut is made afresh at each paint for
// the width of that moment.
class CutLabel : public ToneLabel {
public:
    using ToneLabel::ToneLabel;
    // A plain label asks for room for its whole text. The small fixed width lets a layout squeeze
    // this one, while the height still follows the font.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    // Draws the text in place of QLabel and does not call it, so only plain single-line text
    // appears. The pen takes the foreground role, which is where tone() puts the tint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // The text is a name or a path: it reads in its own direction whatever the window's is
        // (".npm" stays ".npm" in right to left), at the edge the window's direction puts it.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
        // Turns a leading alignment into the real side: left stays left in left to right and
        // becomes right in right to left.
        const Qt::Alignment edge = QStyle::visualAlignment(layoutDirection(), alignment());
        painter.drawText(contentsRect(), static_cast<int>(edge) | Qt::TextSingleLine | TavrinDesign::ownTextDirection(shown),
                         shown);
    }
};

// With defaultFont the label keeps the font it has, headline weight included; otherwise the
// style's font is applied, and a headline is made demi-bold on top of it.
void styleLabel(QLabel* l, TavrinDesign::TextStyle style, bool secondary, bool defaultFont) {
    if (!defaultFont) l->setFont(TavrinDesign::fontOfStyle(l->font(), style));
    if (style == TavrinDesign::TextStyle::headline && !defaultFont) {
        QFont f = l->font();
        f.setWeight(QFont::DemiBold);
        l->setFont(f);
    }
    (void)secondary;
}

}  // namespace DiskUsageWidgetsFile

using namespace DiskUsageWidgetsFile;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Installs the layout on w, which must not have one yet, since Qt refuses a second. Margins are
// zeroed so that nested rows do not add up the style's default spacing.
QHBoxLayout* row(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout* column(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The accent is the palette's highlight colour; the other tints are worked out for the palette
// passed in. The last return serves a value outside the enum.
QColor color(DiskUsageTexts::Tint tint, const QPalette& palette) {
    using DiskUsageTexts::Tint;
    switch (tint) {
    case Tint::accent: return palette.color(QPalette::Highlight);
    case Tint::secondary: return TavrinDesign::secondaryForeground(palette);
    case Tint::gray: return gray.resolved(palette);
    case Tint::blue: return blue.resolved(palette);
    case Tint::purple: return purple.resolved(palette);
    case Tint::teal: return teal.resolved(palette);
    case Tint::pink: return pink.resolved(palette);
    case Tint::green: return TavrinDesign::StatusColors::green.resolved(palette);
    case Tint::orange: return TavrinDesign::StatusColors::orange.resolved(palette);
    }
    return palette.color(QPalette::Highlight);
}

QLabel* label(const QString& text, TavrinDesign::TextStyle style, bool secondary, QWidget* parent) {
    auto* l = new ToneLabel(text, secondary ? std::optional(DiskUsageTexts::Tint::secondary) : std::nullopt, parent);
    styleLabel(l, style, secondary, false);
    return l;
}

QLabel* tintedLabel(const QString& text, TavrinDesign::TextStyle style, DiskUsageTexts::Tint tint, QWidget* parent) {
    auto* l = new ToneLabel(text, tint, parent);
    styleLabel(l, style, false, false);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Callers should give this label a stretch factor or a column of its own, because it does not ask
// for the width of its text.
QLabel* middleCut(const QString& text, TavrinDesign::TextStyle style, bool secondary, bool defaultFont,
                  QWidget* parent) {
    auto* l = new CutLabel(text, secondary ? std::optional(DiskUsageTexts::Tint::secondary) : std::nullopt, parent);
    styleLabel(l, style, secondary, defaultFont);
    // Ignored takes the width hint out of the layout's reckoning, so a long path cannot widen the
    // window; the height stays that of the hint.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    l->setMinimumWidth(20);
    return l;
}

// The tint is kept in the function and not a finished colour, so each call resolves it against the
// palette it is given.
Dot::Dot(DiskUsageTexts::Tint tint, int side, QWidget* parent)
    : ColorDot(side, [tint](const QPalette& palette) { return color(tint, palette); }, parent) {}

SizeBar::SizeBar(std::int64_t bytes, std::int64_t scale, DiskUsageTexts::Tint tint, QWidget* parent)
    : QWidget(parent), bytes_(bytes), scale_(scale), tint_(tint) {
    setFixedSize(80, 5);
}

// The filled part of the 80-pixel bar: 50 bytes on a scale of 200 give 20. A scale below 1 counts
// as 1, which avoids dividing by zero. The result is not limited here, so 300 on 200 gives 120;
// paintEvent() cuts it to 80.
double SizeBar::fillWidth() const {
    return static_cast<double>(bytes_) * 80.0 / static_cast<double>(std::max<std::int64_t>(scale_, 1));
}

void SizeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = color(DiskUsageTexts::Tint::secondary, palette());
    track.setAlphaF(0.15);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
    QColor fill = color(tint_, palette());
    fill.setAlphaF(0.7);
    painter.setBrush(fill);
    painter.drawRoundedRect(TavrinDesign::fromLeadingEdge(layoutDirection(), QRectF(rect()),
                                                          QRectF(0, 0, std::clamp(fillWidth(), 0.0, 80.0), 5)),
                            2.5, 2.5);
}

UsageBar::UsageBar(std::vector<DiskUsageTexts::Segment> segments, std::int64_t total, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), total_(total) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Paints the track first, so it shows through the gaps and over the part no segment covers.
void UsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rounded clip shapes the ends of the bar, so segments can be plain rectangles. It also
    // cuts off tiny segments that their minimum width pushes past the edge.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    painter.setClipPath(clip);
    QColor track = color(DiskUsageTexts::Tint::secondary, palette());
    track.setAlphaF(0.15);
    painter.fillRect(rect(), track);
    double x = 0;
    // Each segment starts one pixel after the last. On a bar 200 wide with a total of 1000,
    // segments of 500 and 1 bytes cover 0 to 100 and 101 to 103, the second raised to the minimum
    // of 2.
    for (const DiskUsageTexts::Segment& s : segments_) {
        const double w = DiskUsageTexts::segmentWidth(s.bytes, total_, width());
        painter.fillRect(TavrinDesign::fromLeadingEdge(layoutDirection(), QRectF(rect()), QRectF(x, 0, w, height())),
                         color(s.tint, palette()));
        x += w + 1;
    }
}

// Answers tooltip requests by finding the segment under the pointer; other events go to QWidget.
bool UsageBar::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Brings the pointer into the leading-edge coordinates used for painting. In right to left
        // on a bar 200 wide, a pointer at 190 is at 10.
        const double at = layoutDirection() == Qt::RightToLeft ? width() - help->pos().x() : help->pos().x();
        double x = 0;
        for (const DiskUsageTexts::Segment& s : segments_) {
            const double w = DiskUsageTexts::segmentWidth(s.bytes, total_, width());
            if (at >= x && at < x + w) {
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString(s.name + ": " + formatByteSize(s.bytes)), this);
                return true;
            }
            // The same step as in paintEvent(). If one changes without the other, tips name the
            // wrong segment. The one-pixel gap belongs to no segment.
            x += w + 1;
        }
        // Over a gap or the bare track an earlier tip is taken down, and the ignored event may go
        // on to the parent's tooltip.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

// Draws a symbol by name in the largest square centred in box, with points given as fractions of
// its side. In a 14 by 14 box at the origin, at(0.5, 0.5) is (7, 7) and the pen is 1.4 wide; below
// a side of 12 the pen stays at 1.2. An unknown name draws nothing, and the painter's state is
// restored in every case.
void drawSymbol(QPainter& painter, const char* symbol, const QRectF& box, const QColor& c) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPen pen(c, std::max(1.2, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    auto at = [&](double fx, double fy) { return QPointF(b.left() + fx * s, b.top() + fy * s); };
    if (std::strcmp(symbol, "chevron.backward") == 0) {
        painter.drawPolyline(QPolygonF{at(0.62, 0.2), at(0.35, 0.5), at(0.62, 0.8)});
    } else if (std::strcmp(symbol, "chevron.forward") == 0) {
        painter.drawPolyline(QPolygonF{at(0.38, 0.2), at(0.65, 0.5), at(0.38, 0.8)});
    } else if (std::strcmp(symbol, "magnifyingglass") == 0) {
        painter.drawEllipse(QRectF(at(0.15, 0.15), at(0.62, 0.62)));
        painter.drawLine(at(0.58, 0.58), at(0.85, 0.85));
    } else if (std::strcmp(symbol, "trash") == 0) {
        painter.drawLine(at(0.15, 0.25), at(0.85, 0.25));
        painter.drawLine(at(0.4, 0.25), at(0.42, 0.12));
        painter.drawLine(at(0.42, 0.12), at(0.58, 0.12));
        painter.drawLine(at(0.58, 0.12), at(0.6, 0.25));
        painter.drawPolyline(QPolygonF{at(0.24, 0.3), at(0.3, 0.88), at(0.7, 0.88), at(0.76, 0.3)});
    } else if (std::strcmp(symbol, "externaldrive") == 0) {
        painter.drawRoundedRect(QRectF(at(0.1, 0.3), at(0.9, 0.75)), s * 0.1, s * 0.1);
        painter.drawPoint(at(0.75, 0.52));
    } else if (std::strcmp(symbol, "clock.arrow.circlepath") == 0) {
        // Qt takes angles in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 120 and running 300 degrees leaves the dial open at the top, between 60 and 120.
        painter.drawArc(QRectF(at(0.12, 0.12), at(0.88, 0.88)), 120 * 16, 300 * 16);
        painter.drawPolyline(QPolygonF{at(0.5, 0.3), at(0.5, 0.5), at(0.65, 0.6)});
        painter.drawPolyline(QPolygonF{at(0.08, 0.2), at(0.2, 0.3), at(0.3, 0.16)});
    } else if (std::strcmp(symbol, "lock") == 0) {
        painter.drawRoundedRect(QRectF(at(0.2, 0.45), at(0.8, 0.88)), s * 0.08, s * 0.08);
        painter.drawArc(QRectF(at(0.32, 0.12), at(0.68, 0.62)), 0, 180 * 16);
    }
    painter.restore();
}

SymbolButton::SymbolButton(const char* symbol, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), symbol_(symbol) {
    setAutoRaise(true);
    setToolTip(tooltip);
    // The button has no text for a screen reader, so the tooltip serves as its name, or the
    // symbol's name when the tooltip is empty.
    setAccessibleName(tooltip.isEmpty() ? QString::fromUtf8(symbol) : tooltip);
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
}

// Paints only the symbol and leaves out the tool button's own frame. Disabled is faint, enabled is
// secondary, and a pointer over an enabled button brings the full text colour.
void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor c = isEnabled() ? color(DiskUsageTexts::Tint::secondary, palette()) : palette().color(QPalette::Disabled, QPalette::WindowText);
    if (!isEnabled()) c.setAlphaF(0.3);
    if (underMouse() && isEnabled()) c = palette().color(QPalette::WindowText);
    // Chevrons point the way the text reads: mirrored right to left.
    if (std::strncmp(symbol_, "chevron.", 8) == 0) TavrinDesign::drawFromLeadingEdge(painter, *this);
    drawSymbol(painter, symbol_, QRectF(rect()).adjusted(2, 2, -2, -2), c);
}

SymbolMark::SymbolMark(const char* symbol, DiskUsageTexts::Tint tint, int side, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint) {
    setFixedSize(side, side);
}

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSymbol(painter, symbol_, QRectF(rect()), color(tint_, palette()));
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

// There is no timer: the spinner turns only when it is stepped, so it stands still when progress
// does. Eight steps make a full turn.
void Spinner::step() {
    phase_ = (phase_ + 1) % 8;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = color(DiskUsageTexts::Tint::secondary, palette());
    track.setAlphaF(0.3);
    // The inset keeps the two-pixel pen, which reaches one pixel to each side of the line, within
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(color(DiskUsageTexts::Tint::secondary, palette()), 2, Qt::SolidLine, Qt::RoundCap));
    // Angles grow counterclockwise, so subtracting 45 degrees per phase turns the arc clockwise.
    // Phase 0 starts at the top, phase 2 at three o'clock, and the negative span runs 120 degrees
    // clockwise from there.
    painter.drawArc(box, (90 - phase_ * 45) * 16, -120 * 16);
}

// The row is still used after the callback returns, so onDoubleClick must not delete it on the
// spot; deleteLater() is fine. An empty callback is skipped.
void Row::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace DiskUsageWidgets
