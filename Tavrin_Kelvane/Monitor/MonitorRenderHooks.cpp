// What the documentation pictures stage on a preview monitor.
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

void Monitor::publishTraceForRender(LoadTrace trace) {
    trace_ = std::move(trace);
    Q_EMIT changed(Published::trace);
}

void Monitor::sampleForRender(int) {}

void Monitor::reassessHealthForRender() {}

void Monitor::demoSuggestion() {}
