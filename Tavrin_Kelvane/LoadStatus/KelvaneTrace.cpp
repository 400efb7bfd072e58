#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"

#include "Tavrin_Kelvane/LoadStatus/KelvaneTraceModel.hpp"

KelvaneTrace::KelvaneTrace(const std::optional<RemoteTrace>& trace, double span, Date now, double height,
                           QWidget* parent)
    : TavrinTraceView(KelvaneTraceModel::trace(trace, span, now, height), parent), span_(span), height_(height),
      shownTrace_(trace), shownNow_(now) {}

void KelvaneTrace::setValues(const std::optional<RemoteTrace>& trace, Date now) {
    if (trace == shownTrace_ && now == shownNow_) return;
    shownTrace_ = trace;
    shownNow_ = now;
    setTrace(KelvaneTraceModel::trace(trace, span_, now, height_));
}
