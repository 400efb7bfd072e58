/*
 * Paints a scheme as a rounded chip sized to its content. squares() sets how many swatches both
 * sizeHint() and paintEvent() count, so the two must keep the same spacing sums or the text is cut
 * off.
 */
#include "Tavrin_Kelvane/Terminals/SchemePreview.hpp"

#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double spacing = 3;
constexpr double beforeText = 6;
}  // namespace

SchemePreview::SchemePreview(TerminalScheme scheme, double swatch, std::optional<QString> title, QWidget* parent)
    : QWidget(parent), scheme_(std::move(scheme)), swatch_(swatch), title_(std::move(title)) {
    // The swatches and text are placed by plain x coordinates, so the widget is fixed to left to
    // right.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

// Capped by the palette's own length, so the paint loop's index stays inside ansi even for a short
// palette.
std::size_t SchemePreview::squares() const { return std::min<std::size_t>(title_ ? 8 : 16, scheme_.ansi.size()); }

QSize SchemePreview::sizeHint() const {
    const double n = static_cast<double>(squares());
    const double textWidth = fontMetrics().horizontalAdvance(text());
    const double w = n * swatch_ + n * spacing + beforeText + textWidth + 2 * padding();
    const double h = std::max<double>(swatch_, fontMetrics().height()) + 2 * padding();
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void SchemePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(schemeColor(scheme_.background));
    p.drawRoundedRect(QRectF(rect()), 5, 5);
    double x = padding();
    const double mid = height() / 2.0;
    for (std::size_t i = 0; i < squares(); ++i) {
        p.setBrush(schemeColor(scheme_.ansi[i]));
        p.drawRoundedRect(QRectF(x, mid - swatch_ / 2, swatch_, swatch_), 2, 2);
        x += swatch_ + spacing;
    }
    // With squares present this adds beforeText alone, as the loop already added the last gap. A
    // titled chip with 8 swatches of 10 starts its text at 4 + 8 * 13 + 6 = 114.
    x += beforeText - (squares() ? spacing : 0) + spacing;
    p.setPen(schemeColor(scheme_.foreground));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
