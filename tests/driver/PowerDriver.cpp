// Drives the power recorder for the tests that need more than one process (not
// installed). One command per run:
//
//   power-driver record DIR TICK_MS [TICKS]
//       records a report of 10 W every TICK_MS milliseconds on the real clocks, with the
//       recording switch left to the environment; prints "recording" once it holds the
//       history, and before that "waiting SECONDS" after each tick that did not get it,
//       SECONDS being the monotonic clock as that tick began; after TICKS ticks (default:
//       never) saves with force and ends.
//   power-driver churn DIR
//       records as fast as it can on a made-up clock that runs 3 s per tick, with
//       outages coming and going; prints "started" first.

#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerRecorder.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int record(const std::string& dir, int tickMs, long ticks) {
    PowerRecorder recorder(dir, std::nullopt, {{}, [] { return std::optional<double>(0); }});
    SensorReport report;
    report.systemWatts = 10;
    bool told = false;
    for (long i = 0; ticks < 0 || i < ticks; ++i) {
        const double began = Clock::monotonicSeconds();
        recorder.record(report, Clock::now(), began);
        if (!recorder.history()) {
            std::printf("waiting %.6f\n", began);
            std::fflush(stdout);
        } else if (!told) {
            std::printf("recording\n");
            std::fflush(stdout);
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
    }
    recorder.save(true);
    return 0;
}

int churn(const std::string& dir) {
    PowerRecorder recorder(dir, true, {[](bool, double) { return PowerRecorder::MeterReading{57, true}; }, {}});
    std::printf("started\n");
    std::fflush(stdout);
    double wall = 1'770'000'000, uptime = 1000;
    SensorReport report;
    report.systemWatts = 20;
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "UPS";
    for (long i = 0;; ++i) {
        ups.onBattery = (i / 40) % 3 == 0;
        ups.percent = 100 - static_cast<int>(i % 40);
        report.ups = ups;
        recorder.record(report, Clock::fromSecondsSince1970(wall), uptime);
        // 3 s of made-up time a tick: the day file is written every 20th tick, outage
        // changes at once.
        wall += 3;
        uptime += 3;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "record" && argc >= 4) return record(argv[2], std::atoi(argv[3]), argc > 4 ? std::atol(argv[4]) : -1);
    if (command == "churn" && argc == 3) return churn(argv[2]);
    std::fprintf(stderr, "usage: power-driver record DIR TICK_MS [TICKS] | churn DIR\n");
    return 2;
}
