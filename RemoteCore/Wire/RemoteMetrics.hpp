#pragma once
// The chart series of a machine: its metric history, latency samples and load trace.

#include "VantorCore/Readings/RemoteTrace.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One sample of the metric history. Fractions from 0 to 1, rates per second.
struct RemoteMetricsPoint {
    Date date{};
    double cpu = 0;
    std::optional<double> cpuSystem;
    double memory = 0;  // share of physical memory in use
    double netIn = 0;
    double netOut = 0;
    double diskRead = 0;
    double diskWrite = 0;
    std::optional<double> gpu;
    std::optional<double> watts;
    std::optional<double> celsius;

    friend bool operator==(const RemoteMetricsPoint& a, const RemoteMetricsPoint& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("cpu", self.cpu)("cpuSystem", self.cpuSystem)("memory", self.memory)("netIn", self.netIn)(
            "netOut", self.netOut)("diskRead", self.diskRead)("diskWrite", self.diskWrite)("gpu", self.gpu)(
            "watts", self.watts)("celsius", self.celsius);
    }
};

// The chart series of a machine.
struct RemoteMetrics {
    std::vector<RemoteMetricsPoint> points;  // oldest first
    std::vector<double> latency;             // milliseconds, oldest first
    std::optional<RemoteTrace> trace;
    using Point = RemoteMetricsPoint;

    friend bool operator==(const RemoteMetrics& a, const RemoteMetrics& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("points", self.points)("latency", self.latency)("trace", self.trace);
    }
};
