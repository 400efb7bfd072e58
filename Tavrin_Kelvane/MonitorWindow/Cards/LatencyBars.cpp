/*
 * Paints latency samples as a strip of bars: set stores them and asks for a repaint, and
 * paintEvent has latencyBars turn them into slots, height shares and a slow flag.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/LatencyBars.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkModel.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QPainter>

#include <algorithm>

namespace Cards {

LatencyBars::LatencyBars(QWidget* parent) : QWidget(parent) {
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LatencyBars::set(std::vector<double> samples) {
    // Equal samples cost no repaint; a list holding NaN never compares equal.
    if (samples == samples_) return;
    samples_ = std::move(samples);
    update();
}

void LatencyBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TavrinDesign::drawFromLeadingEdge(painter, *this);
    const double slot = static_cast<double>(width()) / latencySlots;
    for (const LatencyBar& bar : latencyBars(samples_)) {
        // A share of 0 still gives a bar 1 px high. At a width of 240 each slot is 6 px and its
        // bar 5.
        const double h = std::max(bar.height * height(), 1.0);
        painter.fillRect(QRectF(static_cast<double>(bar.slot) * slot + 0.5, height() - h, std::max(slot - 1, 1.0), h),
                         resolve(bar.slow ? CardColor::orange : CardColor::teal, palette()));
    }
}

}  // namespace Cards
