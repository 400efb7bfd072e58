#pragma once
// A compact read-only strip of where something stood over a time window: lanes, a step
// line between them, event marks, the moment the current state began, and a caption
// row. These are the fields its owner passes; TavrinTraceView draws them.

#include "TavrinDesign/TraceStripGeometry.hpp"

#include "TavrinDesign/AdaptiveColor.hpp"
#include <QString>

#include <optional>
#include <vector>

namespace TavrinDesign {

// The word size at the standard text size; it follows the user's text size.
inline constexpr double traceStandardWordSize = 11.0;

struct TavrinTrace {
    using Step = TraceStep;

    std::vector<QString> lanes;          // index 0 is the bottom lane; shown verbatim
    std::vector<Step> steps;             // in time order
    std::vector<TracePoint> events;      // event marks
    std::optional<TracePoint> change;    // when the current state began
    std::optional<QString> changeText;   // caption about the change
    TracePoint from;                     // left end of the window
    TracePoint to;                       // right end of the window (now)
    QString spanText;                    // caption at the start of the caption row
    QString nowText;                     // caption at the end of the caption row
    QString label;                       // accessibility label of the whole view
    AdaptiveColor hue;                   // the step line
    double height = 0;                   // the strip without the caption row
    bool showsCaption = false;
    double freshFor = 0;                 // seconds
    double wordSize = traceStandardWordSize;  // set by the view from the text size

    std::optional<int> currentLane() const { return traceCurrentLane(steps, static_cast<int>(lanes.size())); }
    bool isFresh() const { return traceIsFresh(steps, to, freshFor); }
    // The events inside the window, ends included.
    std::vector<TracePoint> visibleEvents() const;
    // What assistive technologies read: the current lane's name and the change text,
    // each when present, joined by ", ".
    QString accessibilityValue() const;
};

// Which of the caption row's two layouts fits: everything on one line, or the span and
// now texts above the change text.
enum class TraceCaptionLayout { oneLine, twoLines };
TraceCaptionLayout traceCaptionLayout(double width, double spanWidth, std::optional<double> changeWidth,
                                      double nowWidth, double spacing);

}  // namespace TavrinDesign
