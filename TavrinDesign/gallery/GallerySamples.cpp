/*
 * Builds sample widgets from set figures and hands each over without a parent, owned by the
 * caller. All times are counted back in minutes from moment(), so steps, events and points keep
 * their places relative to each other whatever that moment is, and all take their colour from
 * accent().
 */
#include "TavrinDesign/gallery/GallerySamples.hpp"

#include "TavrinDesign/ComponentGallery.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Dial.hpp"
#include "TavrinDesign/HistoryLineView.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/Scale.hpp"
#include "TavrinDesign/TraceStripView.hpp"

#include <chrono>
#include <cmath>

namespace TavrinDesign::GallerySamples {
namespace {

std::chrono::system_clock::time_point moment() {
    return std::chrono::system_clock::time_point{} +
           std::chrono::seconds(TavrinGallery::sampleMoment().toSecsSinceEpoch());
}

// Takes fractions too: 0.5 gives 30 seconds. The cast is needed because a duration in double does
// not convert implicitly to the clock's whole ticks.
std::chrono::system_clock::time_point minutesBefore(double minutes) {
    return moment() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                          std::chrono::duration<double>(minutes * 60));
}

AdaptiveColor accent() { return TavrinTokens::accent(TavrinTokens::App::kelvane); }

}  // namespace

std::unique_ptr<QWidget> sampleDial() {
    const TavrinMeasure cpu = TavrinGallery::sampleRows().front().measure;
    // cpu is captured by value, so the lambda does not depend on this function's locals after it
    // returns.
    return std::make_unique<TavrinDial>("CPU", cpu, accent(), true, [cpu] {
        return new TavrinReading(std::nullopt, TavrinMeasure::numberText(cpu.value()), cpu.unit(),
                                 TavrinTokens::Reading::m);
    });
}

std::unique_ptr<QWidget> sampleScale() {
    return std::make_unique<TavrinScale>("Temp", TavrinMeasure(47, {20, 100}, QString("°C")), ClosedRange{30, 70},
                                         accent(), true);
}

std::unique_ptr<QWidget> sampleTraceStrip() {
    TavrinTrace trace;
    trace.lanes = {"Low", "Normal", "High", "Critical"};
    // The third number counts into lanes from 0, so 2 is High. No step covers 6 to 4 minutes ago.
    // The last step, change and the "4 min" in changeText describe the same moment and have to be
    // edited together.
    trace.steps = {{minutesBefore(30), minutesBefore(22), 0}, {minutesBefore(22), minutesBefore(15), 1},
                   {minutesBefore(15), minutesBefore(11), 2}, {minutesBefore(11), minutesBefore(9), 3},
                   {minutesBefore(9), minutesBefore(6), 1},   {minutesBefore(4), moment(), 2}};
    trace.events = {minutesBefore(25), minutesBefore(16), minutesBefore(3)};
    trace.change = minutesBefore(4);
    trace.changeText = "High for 4 min";
    trace.from = minutesBefore(30);
    trace.to = moment();
    trace.spanText = "30 min";
    trace.nowText = "now";
    trace.label = "Load";
    trace.hue = accent();
    trace.height = 64;
    trace.showsCaption = true;
    trace.freshFor = 6;
    return std::make_unique<TavrinTraceView>(trace);
}

std::unique_ptr<QWidget> sampleHistoryLine() {
    TavrinHistoryLine line;
    line.from = minutesBefore(60);
    line.to = moment();
    line.hue = accent();
    line.label = "CPU";
    line.maxGap = 120;
    // Both ends count, so this gives 61 points, oldest first.
    for (int minute = 60; minute >= 0; --minute) {
        const bool hole = minute > 34 && minute < 40;  // no readings while asleep
        // Stays between 0.05 and 0.65; at minute 0 it is 0.35 + 0 + 0.05 = 0.40.
        const double value = 0.35 + 0.25 * std::sin(minute / 6.0) + 0.05 * std::cos(minute * 1.7);
        // Minutes 39 down to 35 still get a point, with its time but no value.
        line.points.push_back({minutesBefore(minute), hole ? std::nullopt : std::optional<double>(value)});
    }
    return std::make_unique<TavrinHistoryLineView>(line);
}

}  // namespace TavrinDesign::GallerySamples
