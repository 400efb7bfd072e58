/*
 * Draws one load summary with QPainter, or a gauge and an invitation when there is none. image()
 * makes a picture of the family's size and hands it to paint(), which fills the background, sets
 * up mirroring for Hebrew and passes the area less its margin to one layout of Drawing. Layouts
 * run from top to bottom: a block draws itself at a given y and returns the height it took, which
 * the caller adds to place what follows. Wording, rounding and the choice of tints come from
 * WidgetFigures, while Drawing turns tints into colours and holds the mirror state.
 */
#include "widget/LoadWidgetView.hpp"

#include "widget/WidgetFigures.hpp"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace LoadWidgetView {

namespace {

using LoadWidget::Family;
using WidgetFigures::Tint;

// The container's margin around every layout.
constexpr double margin = 14;

// Text roles rather than sizes; font() gives each its pixels and weight.
enum class Style { title, headline, callout, caption, caption2, big };

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Lives for one paint() call. Layouts are written once, in left-to-right coordinates: shapes are
// mirrored by the painter's transform and text by line(). Text drawn straight on the painter while
// the mirror is in force would come out reversed.
class Drawing {
public:
    Drawing(QPainter& painter, Family family, const Look& look) : p_(painter), family_(family), look_(look) {
        // The text and track colours are translucent, so their contrast depends on the background
        // that paint() fills first.
        primary_ = look.dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217);
        secondary_ = look.dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
        tertiary_ = look.dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
        track_ = look.dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 26);
        background_ = look.dark ? QColor(30, 30, 32) : QColor(246, 246, 248);
    }

    QColor background() const { return background_; }

    // In Hebrew the layout is mirrored whole: every shape is drawn through a mirrored
    // painter about the area's middle, and each text is put back unmirrored at the place
    // its box takes there. A number with its unit still reads left to right.
    void mirrorFor(const QRectF& area) {
        if (look_.language != AppLanguage::he) return;
        mirrored_ = true;
        // The sum of the two edges, twice the middle, because the transform below sends x to axis_
        // - x. For an area from 0 to 364, a shape spanning 14 to 175 lands on 189 to 350.
        axis_ = area.left() + area.right();
        // Saved before the painter is changed: line() and empty() return to this transform, which
        // also keeps whatever offset or scale the caller had set.
        plain_ = p_.transform();
        p_.translate(axis_, 0);
        p_.scale(-1, 1);
    }
    QColor secondary() const { return secondary_; }

    QColor tint(Tint t) const {
        const bool d = look_.dark;
        switch (t) {
            case Tint::green: return d ? QColor(48, 209, 88) : QColor(40, 167, 69);
            case Tint::yellow: return d ? QColor(255, 214, 10) : QColor(230, 176, 0);
            case Tint::orange: return d ? QColor(255, 159, 10) : QColor(255, 149, 0);
            case Tint::red: return d ? QColor(255, 69, 58) : QColor(255, 59, 48);
            case Tint::purple: return d ? QColor(191, 90, 242) : QColor(175, 82, 222);
            case Tint::accent: return d ? QColor(10, 132, 255) : QColor(0, 122, 255);
        }
        // Reached only by a value outside the enumeration.
        return primary_;
    }

    QFont font(Style style, bool semibold = false, double scale = 1) const {
        // Only the size and weight are replaced, so the typeface follows the application's font.
        // Sizes are in pixels, like the layout's coordinates, and do not vary with the screen's
        // resolution setting.
        QFont f = QGuiApplication::font();
        double px = 11;
        switch (style) {
            case Style::title: px = 22; break;
            // This style and the big one are semibold whatever the caller passes.
            case Style::headline: px = 13; semibold = true; break;
            case Style::callout: px = 12; break;
            case Style::caption: px = 11; break;
            case Style::caption2: px = 10; break;
            case Style::big: px = 34; semibold = true; break;
        }
        // Qt takes whole pixels above zero, so nearby scales can give the same font: a headline of
        // 13 is 12 px at both 0.95 and 0.9, and 10 px at 0.8.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(px * scale))));
        f.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
        return f;
    }

    double lineHeight(Style style, bool semibold = false) const { return QFontMetricsF(font(style, semibold)).height(); }
    double width(const QString& text, const QFont& f) const { return QFontMetricsF(f).horizontalAdvance(text); }

    // One line of text at (x, y) as its top, cut with "…" beyond `room`; its width.
    double text(double x, double y, double room, const QString& text, const QFont& f, const QColor& colour,
                bool alignRight = false) {
        const QFontMetricsF m(f);
        // Callers work out room by subtraction and may arrive below zero, which counts as no room
        // here. The returned width is that of the text as shown, so a neighbour can be placed
        // right after a cut name.
        const QString shown = m.elidedText(text, Qt::ElideRight, std::max(0.0, room));
        const double w = m.horizontalAdvance(shown);
        p_.setFont(f);
        p_.setPen(colour);
        // drawText wants a baseline, hence the ascent added to the top. Aligned right, a text 30
        // wide in a room of 100 at x = 14 starts at 84 and ends at 114.
        line(QPointF(alignRight ? x + room - w : x, y + m.ascent()), w, shown);
        return w;
    }

    // A line of text `w` wide whose baseline starts at `at`, in the layout's places.
    void line(QPointF at, double w, const QString& shown) {
        if (!mirrored_) {
            p_.drawText(at, shown);
            return;
        }
        p_.save();
        p_.setTransform(plain_);
        p_.drawText(QPointF(axis_ - at.x() - w, at.y()), shown);
        p_.restore();
    }

    void bar(double x, double y, double w, double value, const QColor& colour) {
        constexpr double h = 5;
        p_.setPen(Qt::NoPen);
        p_.setBrush(track_);
        p_.drawRoundedRect(QRectF(x, y, w, h), h / 2, h / 2);
        // Clamping does not remove a NaN, so values that are not finite are turned into an empty
        // bar first.
        const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
        if (v > 0) {
            p_.setBrush(colour);
            // The fill is never shorter than the bar is high, which keeps its rounded ends whole:
            // 1% of a bar 161 wide would be 1.61 px and is drawn as 5.
            p_.drawRoundedRect(QRectF(x, y, std::max(h, w * v), h), h / 2, h / 2);
        }
    }
    // The same number as h in bar(). meter() and disk() move down by this one, so the two must
    // change together.
    static constexpr double barHeight = 5;

    // The symbols, drawn in a square of side `s` with its top left at (x, y).
    void symbol(std::string_view name, double x, double y, double s, const QColor& colour) {
        // The pen, brush and hint set below end with the symbol. A name that matches no branch
        // draws nothing, so names from WidgetFigures::connectionSymbol must have a branch here.
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        // The stroke grows with the symbol but stays at least one pixel: a side of 11 gives 1, a
        // side of 33 gives 3.
        QPen pen(colour, std::max(1.0, s / 11));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        const QRectF r(x, y, s, s);
        if (name == "heart.fill") {
            QPainterPath heart;
            // Two curves, from the bottom tip up to the notch and back down the other side,
            // reflections of each other about the centre.
            heart.moveTo(r.center().x(), r.bottom() - s * 0.1);
            heart.cubicTo(r.left() - s * 0.05, r.top() + s * 0.5, r.left() + s * 0.1, r.top() + s * 0.05,
                          r.center().x(), r.top() + s * 0.3);
            heart.cubicTo(r.right() - s * 0.1, r.top() + s * 0.05, r.right() + s * 0.05, r.top() + s * 0.5,
                          r.center().x(), r.bottom() - s * 0.1);
            // The heart is a filled shape without an outline; the other symbols are mainly
            // strokes.
            p_.setPen(Qt::NoPen);
            p_.setBrush(colour);
            p_.drawPath(heart);
        } else if (name == "internaldrive" || name == "externaldrive") {
            const QRectF body(r.left() + s * 0.05, r.top() + s * 0.3, s * 0.9, s * 0.45);
            p_.drawRoundedRect(body, s * 0.12, s * 0.12);
            p_.setBrush(colour);
            p_.drawEllipse(QPointF(body.right() - s * 0.18, body.center().y()), s * 0.05, s * 0.05);
            // The short line rising from the case is all that tells an external drive from an
            // internal one.
            if (name == "externaldrive") p_.drawLine(QPointF(body.left() + s * 0.2, body.top()), QPointF(body.left() + s * 0.2, r.top() + s * 0.12));
        } else if (name == "wifi") {
            const QPointF c(r.center().x(), r.bottom() - s * 0.12);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at 45 and spanning 90 leaves the top quarter of each circle, and all three
            // circles share the dot's centre.
            for (double k : {0.3, 0.58, 0.86})
                p_.drawArc(QRectF(c.x() - s * k / 1.2, c.y() - s * k / 1.2, 2 * s * k / 1.2, 2 * s * k / 1.2), 45 * 16, 90 * 16);
            p_.setBrush(colour);
            p_.drawEllipse(c, s * 0.06, s * 0.06);
        } else if (name == "lock.shield") {
            QPainterPath shield;
            shield.moveTo(r.center().x(), r.top() + s * 0.05);
            shield.lineTo(r.right() - s * 0.12, r.top() + s * 0.2);
            shield.cubicTo(r.right() - s * 0.12, r.top() + s * 0.65, r.center().x() + s * 0.1, r.bottom() - s * 0.1,
                           r.center().x(), r.bottom() - s * 0.02);
            shield.cubicTo(r.center().x() - s * 0.1, r.bottom() - s * 0.1, r.left() + s * 0.12, r.top() + s * 0.65,
                           r.left() + s * 0.12, r.top() + s * 0.2);
            shield.closeSubpath();
            p_.drawPath(shield);
        } else if (name == "cable.connector") {
            p_.drawRoundedRect(QRectF(r.left() + s * 0.25, r.top() + s * 0.3, s * 0.5, s * 0.4), s * 0.08, s * 0.08);
            p_.drawLine(QPointF(r.left() + s * 0.38, r.top() + s * 0.3), QPointF(r.left() + s * 0.38, r.top() + s * 0.08));
            p_.drawLine(QPointF(r.left() + s * 0.62, r.top() + s * 0.3), QPointF(r.left() + s * 0.62, r.top() + s * 0.08));
            p_.drawLine(QPointF(r.center().x(), r.top() + s * 0.7), QPointF(r.center().x(), r.bottom()));
        } else if (name == "gauge") {
            const QRectF dial(r.left() + s * 0.05, r.top() + s * 0.12, s * 0.9, s * 0.9);
            // From -30 degrees through the top to 210, leaving the dial open for 120 degrees at
            // the bottom.
            p_.drawArc(dial, -30 * 16, 240 * 16);
            p_.setBrush(colour);
            // Five dots at 210, 150, 90, 30 and -30 degrees, which covers the arc from end to end.
            // The sine is subtracted because y grows downwards.
            for (int i = 0; i <= 4; ++i) {
                const double a = (210 - i * 60) * M_PI / 180;
                p_.drawEllipse(QPointF(dial.center().x() + std::cos(a) * s * 0.3, dial.center().y() - std::sin(a) * s * 0.3),
                               s * 0.025, s * 0.025);
            }
            // The needle a third of the way round.
            const double a = (210 - 240.0 / 3) * M_PI / 180;
            // That is 130 degrees, up and to the left, or up and to the right when the layout is
            // mirrored.
            p_.drawLine(dial.center(), QPointF(dial.center().x() + std::cos(a) * s * 0.36, dial.center().y() - std::sin(a) * s * 0.36));
            p_.drawEllipse(dial.center(), s * 0.06, s * 0.06);
        }
        p_.restore();
    }

    // The header row; its height.
    double header(double x, double y, double w, const WidgetSnapshot& s, bool compact) {
        // The compact form, used by the small layout, has a smaller title and leaves out the
        // health figure, which small() draws beside the big percentage instead.
        const Style style = compact ? Style::caption : Style::headline;
        const double h = lineHeight(style, true);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setPen(Qt::NoPen);
        p_.setBrush(tint(WidgetFigures::levelColour(s.level)));
        p_.drawEllipse(QRectF(x, y + (h - 9) / 2, 9, 9));
        // The right edge still free for the title. The health figure is laid out from the right
        // and moves this edge in before the title is measured.
        double right = x + w;
        if (s.health && !compact) {
            const QFont f = font(Style::caption);
            const QString number = QString::number(*s.health);
            const double nw = width(number, f);
            const double ch = lineHeight(Style::caption);
            // The room equals the measured width, so the number is not cut. The heart goes 3 px
            // before it, at 0.8 of the line's height.
            text(right - nw, y + (h - ch) / 2, nw, number, f, primary_);
            const double hs = ch * 0.8;
            symbol("heart.fill", right - nw - 3 - hs, y + (h - hs) / 2, hs, tint(WidgetFigures::heart(*s.health, false)));
            right -= nw + 3 + hs + 6;
        }
        // The title shrinks down to 0.8 of its size before it is cut.
        const QString title = qs(WidgetFigures::levelTitle(s.level, look_.language));
        // The title starts 15 px in: the 9 px dot and a gap of 6.
        const double room = right - (x + 15);
        double scale = 1;
        while (scale > 0.8 && width(title, font(style, true, scale)) > room) scale = std::max(0.8, scale - 0.05);
        const QFont f = font(style, true, scale);
        // A shrunken title is centred in the full line height, so the header's height does not
        // depend on the length of the words.
        text(x + 15, y + (h - QFontMetricsF(f).height()) / 2, room, title, f, primary_);
        return h;
    }

    // A meter; its height.
    double meter(double x, double y, double w, const QString& title, const QString& value, double fraction,
                 const std::optional<QString>& subtitle) {
        const QFont f = font(Style::caption2);
        const double lh = lineHeight(Style::caption2);
        // The title is served first and the value gets what is left, aligned to the right edge. A
        // very long title therefore cuts the value.
        const double tw = text(x, y, w, title, f, primary_);
        text(x + tw + 2, y, w - tw - 2, value, f, secondary_, true);
        double at = y + lh + 2;
        // The warning looks at the raw fraction and the bar at the clamped one, so 1.2 shows a
        // full orange bar.
        bar(x, at, w, WidgetFigures::barValue(fraction), tint(WidgetFigures::barWarns(fraction) ? Tint::orange : Tint::accent));
        at += barHeight;
        if (subtitle) {
            at += 2;
            text(x, at, w, *subtitle, f, secondary_);
            at += lh;
        }
        return at - y;
    }

    double cpuMeter(double x, double y, double w, const WidgetSnapshot& s) {
        // s.cpu is a fraction, not a percentage: 0.42 reads "42%" and fills 0.42 of the bar.
        return meter(x, y, w, qs(WidgetFigures::text("Процессор", look_.language)),
                     qs(WidgetFigures::wholePercent(s.cpu) + "%"), s.cpu, std::nullopt);
    }

    double memoryMeter(double x, double y, double w, const WidgetSnapshot& s) {
        const AppLanguage l = look_.language;
        std::optional<QString> subtitle;
        // Only the small layout goes without the line of free memory, which saves one text line
        // and 2 px.
        if (family_ != Family::small)
            subtitle = qs(WidgetFigures::text("свободно ", l) +
                          WidgetFigures::memoryAmount(WidgetFigures::memoryFree(s.memoryUsed, s.memoryTotal), l));
        return meter(x, y, w, qs(WidgetFigures::text("Память", l)),
                     qs(WidgetFigures::memoryAmount(s.memoryUsed, l) + " / " + WidgetFigures::memoryAmount(s.memoryTotal, l)),
                     WidgetFigures::memoryFraction(s.memoryUsed, s.memoryTotal), subtitle);
    }

    double temperatureMeter(double x, double y, double w, double celsius) {
        // The bar's scale is not degrees from zero: 30 °C is empty, 110 °C is full, and it turns
        // orange above 98 °C.
        return meter(x, y, w, qs(WidgetFigures::text("Температура", look_.language)), qs(WidgetFigures::temperature(celsius)),
                     WidgetFigures::temperatureFraction(celsius), std::nullopt);
    }

    // A disk block; its height.
    double disk(double x, double y, double w, const WidgetSnapshot::Disk& d) {
        const AppLanguage l = look_.language;
        const QFont f = font(Style::caption2);
        const double lh = lineHeight(Style::caption2);
        symbol(d.external ? "externaldrive" : "internaldrive", x, y + (lh - 11) / 2, 11, primary_);
        // The name follows the 11 px symbol after a gap of 3.
        text(x + 14, y, w - 14, qs(d.name), f, primary_);
        double at = y + lh + 2;
        // Drawn in the accent colour however full the disk is, unlike a meter's bar.
        bar(x, at, w, WidgetFigures::diskBar(d.freeBytes, d.totalBytes), tint(Tint::accent));
        at += barHeight + 2;
        const QString used = qs(WidgetFigures::diskUsed(d.freeBytes, d.totalBytes, l));
        const QString free = qs(WidgetFigures::diskFree(d.freeBytes, l));
        const QString line = used + " · " + free;
        // The used and free amounts share a line when they fit. Otherwise the larger families give
        // each its own line, and the small one keeps only the free space. The height returned
        // differs accordingly, so callers must use it rather than assume one.
        if (width(line, f) <= w) {
            text(x, at, w, line, f, secondary_);
            at += lh;
        } else if (family_ != Family::small) {
            text(x, at, w, used, f, secondary_);
            text(x, at + lh, w, free, f, secondary_);
            at += 2 * lh;
        } else {
            text(x, at, w, free, f, secondary_);
            at += lh;
        }
        return at - y;
    }

    // The two columns; their height.
    double columns(double x, double y, double w, const WidgetSnapshot& s, std::size_t disks) {
        // Two equal columns with 14 px between them: a content width of 336 gives 161 each.
        const double column = (w - 14) / 2;
        double left = y;
        left += cpuMeter(x, left, column, s) + 6;
        left += memoryMeter(x, left, column, s);
        if (s.cpuCelsius) left += 6 + temperatureMeter(x, left, column, *s.cpuCelsius);
        double right = y;
        // disks is the layout's limit, not a promise: a summary with fewer disks shows what it
        // has, and one with none leaves the column empty.
        const std::size_t n = std::min(disks, s.disks.size());
        for (std::size_t i = 0; i < n; ++i) right += (i ? 6 : 0) + disk(x + column + 14, right, column, s.disks[i]);
        // The taller column decides the height, so what is drawn below clears both.
        return std::max(left, right) - y;
    }

    QString timeText(const WidgetSnapshot& s) const {
        // The summary's own date, not the time of drawing, so an old summary can be recognised.
        // Rounding down keeps the minute from turning early.
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(Clock::secondsSince1970(s.date))))
            .toLocalTime()
            .toString("HH:mm");
    }

    void small(const QRectF& r, const WidgetSnapshot& s) {
        double y = r.top();
        y += header(r.left(), y, r.width(), s, true) + 6;
        const QFont big = font(Style::big);
        const QFontMetricsF bm(big);
        // Without its sign, which is set smaller and drawn separately below.
        const QString percent = qs(WidgetFigures::wholePercent(s.cpu));
        const QFont callout = font(Style::callout);
        // The figure and its "%" read left to right: mirrored, the sign's box comes first.
        const double signWidth = mirrored_ ? width(QStringLiteral("%"), callout) + 3 : 0;
        // Layout left is the screen's right when mirrored, so room for the sign is kept there and
        // the number lands to its left, still reading "42%".
        const double pw = text(r.left() + signWidth, y, r.width() - signWidth, percent, big, primary_);
        // On the big figure's baseline.
        const double baseline = y + bm.ascent();
        p_.setFont(callout);
        p_.setPen(secondary_);
        // line() needs the width only when it mirrors, so the plain case passes 0. The 3 px gap is
        // part of signWidth and is taken off to leave the sign's own width.
        line(QPointF(mirrored_ ? r.left() : r.left() + pw + 3, baseline), signWidth > 0 ? signWidth - 3 : 0, "%");
        if (s.health) {
            const QFont f = font(Style::caption);
            const QFontMetricsF m(f);
            const QString number = QString::number(*s.health);
            const double nw = m.horizontalAdvance(number);
            // One colour for both heart and number. In the compact scale it is green from 80 and
            // orange below, with no red.
            const QColor colour = tint(WidgetFigures::heart(*s.health, true));
            const double hs = m.height() * 0.8;
            // Positions start from the baseline shared with the big figure. The number's ascent
            // leads back to the top of its line, where the heart is centred and then raised by one
            // pixel.
            symbol("heart.fill", r.right() - nw - 3 - hs, baseline - m.ascent() + (m.height() - hs) / 2 - 1, hs, colour);
            p_.setFont(f);
            p_.setPen(colour);
            line(QPointF(r.right() - nw, baseline), nw, number);
        }
        y += bm.height() + 6;
        y += memoryMeter(r.left(), y, r.width(), s) + 6;
        // Only the first disk fits this layout. The check comes first because front() on an empty
        // list is undefined.
        if (!s.disks.empty()) disk(r.left(), y, r.width(), s.disks.front());
    }

    void medium(const QRectF& r, const WidgetSnapshot& s) {
        double y = r.top();
        y += header(r.left(), y, r.width(), s, false) + 6;
        // The height returned is not needed: the time below is set against the bottom edge, not
        // under the columns.
        columns(r.left(), y, r.width(), s, 2);
        const double lh = lineHeight(Style::caption2);
        text(r.left(), r.bottom() - lh, r.width(), timeText(s), font(Style::caption2), tertiary_, true);
    }

    void large(const QRectF& r, const WidgetSnapshot& s) {
        const AppLanguage l = look_.language;
        const QFont c2 = font(Style::caption2);
        const double lh = lineHeight(Style::caption2);
        double y = r.top();
        y += header(r.left(), y, r.width(), s, false) + 7;
        const QString time = timeText(s);
        // The time is measured first so that the text on its left can be cut 4 px before it.
        const double tw = width(time, c2);
        text(r.right() - tw, y, tw, time, c2, tertiary_);
        text(r.left(), y, r.width() - tw - 4, qs(WidgetFigures::parallelJobs(s.jobs, l)), c2, secondary_);
        y += lh + 7;
        y += columns(r.left(), y, r.width(), s, 3) + 7;
        // Without a connection the row takes no height and the rest moves up.
        if (s.network) {
            const NetworkConnection& n = *s.network;
            double x = r.left();
            symbol(WidgetFigures::connectionSymbol(n.kind), x, y + (lh - 11) / 2, 11, primary_);
            x += 15;
            const QString rates = qs(WidgetFigures::traffic(n.inBytesPerSec, n.outBytesPerSec, l));
            const double rw = width(rates, c2);
            text(r.right() - rw, y, rw, rates, c2, secondary_);
            // The rates keep their full width at the right and the name and link speed share the
            // rest. With a right edge of 350 and rates 90 wide, the name must end by 258.
            const double end = r.right() - rw - 2;
            x += text(x, y, end - x, qs(n.name), c2, primary_) + 4;
            // x has moved past the name as shown plus 4 px. If the name used up the room, the link
            // speed is left out rather than drawn as a bare ellipsis.
            if (n.linkBitsPerSec && x < end) text(x, y, end - x, qs(WidgetFigures::linkSpeed(*n.linkBitsPerSec, l)), c2, primary_);
            y += lh + 7;
        }
        p_.setPen(QPen(track_, 1));
        // A pen is centred on its path, so half a pixel down keeps the rule inside the one pixel
        // added to y below.
        p_.drawLine(QPointF(r.left(), y + 0.5), QPointF(r.right(), y + 0.5));
        y += 1 + 7;
        const QFont heavy = font(Style::caption, true);
        text(r.left(), y, r.width(), qs(WidgetFigures::text("Тяжёлые программы", l)), heavy, secondary_);
        y += QFontMetricsF(heavy).height() + 7;
        const QFont caption = font(Style::caption);
        const double ch = QFontMetricsF(caption).height();
        const QFont ai = font(Style::caption2, true);
        // The first four in the order stored; nothing is sorted here.
        const std::size_t n = std::min<std::size_t>(4, s.apps.size());
        // An empty list says so rather than leaving a title over nothing.
        if (n == 0) text(r.left(), y, r.width(), qs(WidgetFigures::text("Сейчас ни одна программа не нагружает Mac", l)), caption, secondary_);
        for (std::size_t i = 0; i < n; ++i) {
            const WidgetSnapshot::App& a = s.apps[i];
            const QString figures = qs(WidgetFigures::appCPU(a.cpuPercent) + "%  " + WidgetFigures::memoryAmount(a.memoryBytes, l));
            const double fw = width(figures, caption);
            text(r.right() - fw, y, fw, figures, caption, secondary_);
            const QString aiText = qs(WidgetFigures::text("ИИ", l));
            // The tag's width includes the 6 px gap before it and is 0 for an app without a tag,
            // so one formula serves both cases.
            const double aw = a.ai ? width(aiText, ai) + 6 : 0;
            // With a width of 336, figures of 90 and a tag of 20, the name may take 218 px. A
            // longer one is cut before it reaches the tag or the figures.
            const double nameRoom = r.width() - fw - 2 - 6 - aw;
            const double nw = text(r.left(), y, nameRoom, qs(a.name), caption, primary_);
            // Placed after the name as shown, not at the end of its room, and lowered by half the
            // height difference because its font is smaller.
            if (a.ai) text(r.left() + nw + 6, y + (ch - lineHeight(Style::caption2, true)) / 2, aw, aiText, ai, tint(Tint::purple));
            y += ch + 6;
        }
    }

    void empty(const QRectF& r) {
        const double s = lineHeight(Style::title) * 1.1;
        const QFont caption = font(Style::caption);
        const QString words = qs(WidgetFigures::text("Откройте Tavrin Kelvane", look_.language));
        // Only the width should limit the wrapping, so the height is set far beyond what these few
        // words need.
        const QRectF textArea(r.left(), 0, r.width(), 1000);
        const QRectF needed = QFontMetricsF(caption).boundingRect(textArea, Qt::AlignHCenter | Qt::TextWordWrap, words);
        const double total = s + 6 + needed.height();
        // The gauge, the gap of 6 and the wrapped words are centred together as one block.
        const double top = r.center().y() - total / 2;
        symbol("gauge", r.center().x() - s / 2, top, s, secondary_);
        p_.setFont(caption);
        p_.setPen(secondary_);
        // Centred on the area's middle, the mirror's axis: the same box either way.
        if (mirrored_) p_.setTransform(plain_);
        // Wraps at the same width as the measurement above. When mirrored, the plain transform
        // remains in force afterwards, so this must stay the last thing drawn; paint() restores
        // the painter.
        p_.drawText(QRectF(r.left(), top + s + 6, r.width(), needed.height()), Qt::AlignHCenter | Qt::TextWordWrap, words);
    }

private:
    // Borrowed from paint(), whose save and restore undo the changes made here.
    QPainter& p_;
    Family family_;
    Look look_;
    bool mirrored_ = false;
    double axis_ = 0;
    // Meaningful, like axis_, only once mirrored_ is true.
    QTransform plain_;
    QColor primary_, secondary_, tertiary_, track_, background_;
};

}  // namespace

void paint(QPainter& painter, const QRectF& area, const std::optional<WidgetSnapshot>& snapshot, Family family,
           const Look& look) {
    // The caller's painter comes back with its transform, pen, font and hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Drawing d(painter, family, look);
    painter.fillRect(area, d.background());
    // Must come before any layout, since the text is placed by the state this sets. It takes the
    // whole area, not the content; equal margins give both the same middle.
    d.mirrorFor(area);
    const QRectF content = area.adjusted(margin, margin, -margin, -margin);
    if (!snapshot) {
        d.empty(content);
    } else {
        // The family picks the layout, but nothing is scaled to the area, so the area should have
        // that family's size.
        switch (family) {
            case Family::small: d.small(content, *snapshot); break;
            case Family::medium: d.medium(content, *snapshot); break;
            case Family::large: d.large(content, *snapshot); break;
        }
    }
    painter.restore();
}

QImage image(const std::optional<WidgetSnapshot>& snapshot, Family family, const Look& look, double devicePixelRatio) {
    const LoadWidget::Size size = LoadWidget::size(family);
    // Rounded up so that a fractional ratio loses no edge: 170 at 1.25 is 212.5 and becomes 213
    // pixels.
    QImage picture(static_cast<int>(std::ceil(size.width * devicePixelRatio)),
                   static_cast<int>(std::ceil(size.height * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that paint() works in the family's own units at every
    // ratio.
    picture.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&picture);
    paint(painter, QRectF(0, 0, size.width, size.height), snapshot, family, look);
    return picture;
}

}  // namespace LoadWidgetView
