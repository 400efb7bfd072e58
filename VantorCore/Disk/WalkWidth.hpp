#pragma once
// How many folders the disk walker lists at once, decided by what the device does rather
// than by what it says it is (virtual and USB disks call themselves rotational).
//
// With warm caches a walk is bound by the processor: one thread per core. When its calls
// sleep waiting for the device, more threads keep the cores busy and more reads in flight,
// which solid-state, virtual and network disks serve side by side: a thread that waits
// half of its time makes room for a second one. A spinning disk needs milliseconds for
// each read (a seek and part of a turn); the time a wait takes, divided by the folders
// being listed, stays that long however many there are, where other devices need a fraction
// of a millisecond. Such a disk is walked by two threads, which keeps its head from jumping
// between many folders.

#include <chrono>
#include <cstdint>
#include <vector>

namespace DiskUsage {

// What the walk's calls did since the last decision.
struct WalkWaits {
    std::int64_t calls = 0;              // timed calls
    std::int64_t waits = 0;              // of them, those that slept waiting for the device
    // The calls' whole time and the work between them, less any time queued for a processor.
    std::chrono::nanoseconds called{0};
    std::chrono::nanoseconds waited{0};  // the waits' time
    // For each wait that ended while at least `fewestListing` folders were being listed:
    // its time divided by their number, the device's time per read if it serves one at a time.
    std::vector<std::chrono::nanoseconds> perRead;

    static constexpr int fewestListing = 2;

    void add(const WalkWaits& other);
    // Enough seen to decide: 16 waits, or 4096 calls.
    bool full() const;
};

struct WalkLimits {
    int cores = 1;     // threads while the processor bounds the walk
    int most = 16;     // threads however long the calls wait
    int seeking = 2;   // threads on a seeking disk
};

struct WalkWidth {
    int threads = 1;
    bool seeks = false;  // the device has shown it seeks
};

// The width after `seen`, given the one before: on a seeking disk (a median time per read
// of 3 ms or more over at least 8 waits; with fewer waits, as the width before says) the
// seeking width; else as many threads as keep the cores busy while each sleeps the share of
// its time that the waits took: cores / (1 − share), between cores and most.
WalkWidth walkWidth(const WalkWaits& seen, const WalkWidth& before, const WalkLimits& limits);

}  // namespace DiskUsage
