/*
 * Paints a faint rounded track with coloured parts side by side on it. set() stores the parts and
 * asks for a repaint only when they or the total differ; paintEvent() has barPartWidths() scale
 * them to the current width each time, so a resize needs no stored widths.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/SegmentBar.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Cards {

std::vector<double> barPartWidths(const std::vector<BarPart>& parts, std::uint64_t total, double width) {
    const double whole = total == 0 ? 1.0 : static_cast<double>(total);
    std::vector<double> widths;
    // Amounts 30 and 50 of 100 in a width of 200 give 59 and 99; a share of 1 or less gives 0.
    for (const BarPart& part : parts)
        widths.push_back(std::max(0.0, static_cast<double>(part.amount) / whole * width - 1));
    return widths;
}

SegmentBar::SegmentBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentBar::set(std::vector<BarPart> parts, std::uint64_t total) {
    if (parts == parts_ && total == total_) return;
    parts_ = std::move(parts);
    total_ = total;
    update();
}

void SegmentBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    QColor track = TavrinDesign::secondaryForeground(palette());
    track.setAlphaF(track.alphaF() * 0.12f);
    painter.fillRect(rect(), track);
    TavrinDesign::drawFromLeadingEdge(painter, *this);
    const std::vector<double> widths = barPartWidths(parts_, total_, width());
    double x = 0;
    // Parts starting past the end are skipped; one that starts inside and runs over is trimmed by
    // the clip.
    for (std::size_t i = 0; i < parts_.size() && x < width(); ++i) {
        painter.fillRect(QRectF(x, 0, widths[i], height()), resolve(parts_[i].color, palette()));
        // Adds back the 1 taken off the width, which becomes the gap.
        x += widths[i] + 1;
    }
}

}  // namespace Cards
