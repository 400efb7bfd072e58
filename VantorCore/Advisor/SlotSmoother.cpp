/*
 * Records each slot count, drops the readings that have left the window and limits the result by
 * the median of the rest.
 */
#include "VantorCore/Advisor/SlotSmoother.hpp"

#include <algorithm>
#include <cmath>

int SlotSmoother::add(int slots, double at) {
    if (!std::isfinite(at)) return slots;
    readings.push_back({at, slots});
    std::erase_if(readings, [at](const Reading& r) { return at - r.at > window; });
    if (readings.empty() || at - readings.front().at < window / 2) return slots;
    std::vector<int> values;
    values.reserve(readings.size());
    for (const Reading& r : readings) values.push_back(r.slots);
    std::sort(values.begin(), values.end());
    // Sorted values 2, 4, 6, 8 give index 1 and so 4, the lower of the two middle ones.
    int median = values[(values.size() - 1) / 2];
    return std::min(median, slots);
}
