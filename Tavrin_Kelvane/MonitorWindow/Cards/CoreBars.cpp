/*
 * Paints a row of per-core load bars and answers tooltip requests for them. set() stores the loads
 * and asks for a repaint; painting and hit testing both take their geometry from barRect(), so the
 * bar under the pointer is the one drawn there, in either writing direction.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CoreBars.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryModel.hpp"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Cards {

CoreBars::CoreBars(QWidget* parent) : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Загрузка ядер"));
}

void CoreBars::set(std::vector<double> cores, int efficiency) {
    if (cores == cores_ && efficiency == efficiency_) return;
    cores_ = std::move(cores);
    efficiency_ = efficiency;
    setAccessibleDescription(QString::fromStdString(coresAccessibleValue(cores_)));
    update();
}

double CoreBars::filledHeight(std::size_t index) const {
    // An index past the end, a NaN or an infinite load counts as 0 and still gets the 1-point
    // minimum; a load of 0.5 fills 17 of the 34 points.
    const double share = index < cores_.size() && std::isfinite(cores_[index]) ? std::clamp(cores_[index], 0.0, 1.0) : 0;
    return std::max(share * barHeight, 1.0);
}

QRectF CoreBars::barRect(std::size_t index) const {
    const double n = static_cast<double>(cores_.size());
    // Needs at least one core, as it divides by their number; both callers loop over the cores.
    // Eight bars in 200 points are (200 - 21) / 8 = 22.375 wide. In a very narrow widget the bars
    // stay 1 point wide and run past the edge.
    const double barWidth = std::max(1.0, (width() - spacing * (n - 1)) / n);
    // The first core stands at the leading edge.
    return TavrinDesign::fromLeadingEdge(layoutDirection(), QRectF(rect()),
                                         QRectF(static_cast<double>(index) * (barWidth + spacing), 0, barWidth, barHeight));
}

std::optional<std::size_t> CoreBars::barAt(double x) const {
    // Only x is compared, so the empty part above a low bar still hits it, while a gap between
    // bars gives none.
    for (std::size_t i = 0; i < cores_.size(); ++i)
        if (barRect(i).left() <= x && x <= barRect(i).right()) return i;
    return std::nullopt;
}

void CoreBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = TavrinDesign::secondaryForeground(palette());
    track.setAlphaF(track.alphaF() * 0.12f);
    for (std::size_t i = 0; i < cores_.size(); ++i) {
        const QRectF bar = barRect(i);
        painter.setBrush(track);
        painter.drawRoundedRect(bar, 2, 2);
        const double filled = filledHeight(i);
        painter.setBrush(resolve(isEfficiencyCore(i, efficiency_) ? CardColor::teal : CardColor::indigo, palette()));
        // The fill is measured up from the bottom edge: 17 points filled start at y = 17.
        painter.drawRoundedRect(QRectF(bar.left(), bar.bottom() - filled, bar.width(), filled), 2, 2);
    }
}

bool CoreBars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto index = barAt(help->pos().x()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(coreHelp(*index, cores_[*index], efficiency_)),
                               this);
        else
            QToolTip::hideText();
        // The request counts as handled over a gap too, so it is not passed on to the parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace Cards
