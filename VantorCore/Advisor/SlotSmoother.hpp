#pragma once
// Keeps the job slots offered to the queue from jumping between samples: a drop takes
// effect at once, a rise only once it holds in the median of the last minute.
// Belongs to one sampler and is changed only on its queue; not persisted.

#include <vector>

struct SlotSmoother {
    struct Reading {
        double at = 0;  // seconds on a clock that never goes back
        int slots = 0;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // How far back readings count, in seconds.
    static constexpr double window = 60.0;

    // Oldest first; only the readings of the last `window` seconds.
    std::vector<Reading> readings;

    // Records `slots` taken at `at` and returns the smoothed slot count. During the
    // first 30 seconds of readings the raw value passes through; after that the result
    // is the smaller of `slots` and the lower median of the window. A time that is not
    // a finite number is not recorded and passes `slots` through.
    int add(int slots, double at);
};
