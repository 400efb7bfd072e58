/*
 * Appends the rates of a sample that has a sensor report, then drops the oldest beyond `kept`.
 */
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"

void TrafficHistory::add(const std::optional<SensorReport>& sensors) {
    if (!sensors) return;
    samples.push_back({sensors->networkInBytesPerSec, sensors->networkOutBytesPerSec});
    if (samples.size() > kept) samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(kept));
}
