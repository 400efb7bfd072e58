#pragma once
// A monitor for tests that reads nothing slow: drives and device batteries come back
// empty, latency probes unanswered, no public address; its samples are empty snapshots
// dated now.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <optional>
#include <vector>

inline ExtrasWatcher::Readers quietExtrasReaders() {
    return ExtrasWatcher::Readers{[] { return std::vector<DriveHealth>{}; },
                                  [] { return std::vector<DeviceBattery>{}; },
                                  [](double) { return std::optional<double>(); },
                                  [] { return std::optional<PublicAddress>(); }};
}

inline Monitor::Options quietMonitor() {
    Monitor::Options o;
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    o.extrasReaders = quietExtrasReaders();
    return o;
}
