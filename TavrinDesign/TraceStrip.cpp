/*
 * Derives the strip's visible events, spoken value and caption layout from the trace's fields.
 */
#include "TavrinDesign/TraceStrip.hpp"

#include <QStringList>

namespace TavrinDesign {

std::vector<TracePoint> TavrinTrace::visibleEvents() const {
    std::vector<TracePoint> visible;
    for (const auto& event : events)
        if (event >= from && event <= to) visible.push_back(event);
    return visible;
}

QString TavrinTrace::accessibilityValue() const {
    QStringList parts;
    const auto lane = currentLane();
    // Without lane names currentLane() still gives 0 when there are steps, so the index is checked
    // before use.
    if (lane && *lane < static_cast<int>(lanes.size())) parts << lanes[static_cast<std::size_t>(*lane)];
    if (changeText) parts << *changeText;
    return parts.join(QStringLiteral(", "));
}

// With a width of 200, texts of 60 and 40 and a spacing of 8 need 108 and fit; a change text of 90
// raises that to 206 and takes two lines.
TraceCaptionLayout traceCaptionLayout(double width, double spanWidth, std::optional<double> changeWidth,
                                      double nowWidth, double spacing) {
    double needed = spanWidth + spacing + nowWidth;
    if (changeWidth) needed += *changeWidth + spacing;
    return needed <= width ? TraceCaptionLayout::oneLine : TraceCaptionLayout::twoLines;
}

}  // namespace TavrinDesign
