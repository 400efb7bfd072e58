#pragma once
// What the load trace strip is handed: the runs of the last `span` seconds before `now`
// as steps on the four load lanes, the job starts as events, when and since when the
// present level holds, the captions and the label.

#include "TavrinDesign/TraceStrip.hpp"
#include "VantorCore/Readings/RemoteTrace.hpp"

#include <QLocale>

#include <optional>

namespace KelvaneTraceModel {

inline constexpr double freshFor = 90;  // seconds

// "−30 мин" for 1800 seconds; from 120 minutes whole hours: "−2 ч".
QString spanCaption(double span);

TavrinDesign::TavrinTrace trace(const std::optional<RemoteTrace>& trace, double span, Date now, double height,
                                const QLocale& locale = QLocale());

}  // namespace KelvaneTraceModel
