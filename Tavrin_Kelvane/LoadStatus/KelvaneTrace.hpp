#pragma once
// The strip of the recent load levels with the job starts marked on it, over the `span`
// seconds before `now` (KelvaneTraceModel says what it is handed).

#include "TavrinDesign/TraceStripView.hpp"
#include "VantorCore/Readings/RemoteTrace.hpp"

#include <optional>

class KelvaneTrace : public TavrinDesign::TavrinTraceView {
public:
    KelvaneTrace(const std::optional<RemoteTrace>& trace, double span, Date now, double height,
                 QWidget* parent = nullptr);

    // A new trace and right end; the span and height stay. The same ones again change
    // nothing.
    void setValues(const std::optional<RemoteTrace>& trace, Date now);

private:
    double span_;
    double height_;
    std::optional<RemoteTrace> shownTrace_;
    Date shownNow_;
};
