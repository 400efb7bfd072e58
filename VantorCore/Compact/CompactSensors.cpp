// The sensors section of the status answer.

#include "VantorCore/Compact/CompactStatus.hpp"

namespace Compact {

namespace {

// A missing reading leaves its key out altogether, so a sensor that gave nothing is never shown as
// 0 or null.
void putIfKnown(Table& t, const char* key, const std::optional<double>& value) {
    if (value) t[key] = decimal(*value);
}

// Kept apart from the overload for doubles so that an int goes in as an integer value instead of a
// one-place decimal.
void putIfKnown(Table& t, const char* key, const std::optional<int>& value) {
    if (value) t[key] = *value;
}

Table connection(const NetworkConnection& c) {
    // These keys are present for every connection; the link speed and the radio details below
    // appear only when known.
    Table t{
        {"interface", c.bsdName},
        {"name", c.name},
        {"kind", rawValue(c.kind)},
        {"primary", c.primary},
        {"in_mb_s", mib(c.inBytesPerSec)},
        {"out_mb_s", mib(c.outBytesPerSec)},
    };
    // Link speed is counted in decimal megabits, unlike the byte rates above, which are divided by
    // 2^20: 866,700,000 bits per second gives 867.
    if (c.linkBitsPerSec) t["link_mbit_s"] = rounded(*c.linkBitsPerSec / 1'000'000.0);
    // Each radio detail is tested separately, so a partly filled Wi-Fi record still contributes
    // what it has.
    if (c.wifi) {
        if (c.wifi->standard) t["standard"] = *c.wifi->standard;
        if (c.wifi->bandGHz) t["band_ghz"] = *c.wifi->bandGHz;
        putIfKnown(t, "channel", c.wifi->channel);
        putIfKnown(t, "width_mhz", c.wifi->widthMHz);
        putIfKnown(t, "rssi_dbm", c.wifi->rssi);
        putIfKnown(t, "noise_dbm", c.wifi->noise);
    }
    return t;
}

Table battery(const SensorReport::Battery& b) {
    // Charge, charging state and mains power are always given; health, cycles and remaining
    // minutes depend on what was read.
    Table t{{"percent", b.percent}, {"charging", b.charging}, {"on_ac", b.onAC}};
    putIfKnown(t, "health_percent", b.healthPercent);
    putIfKnown(t, "cycles", b.cycleCount);
    putIfKnown(t, "minutes_left", b.minutesLeft);
    return t;
}

}  // namespace

Table sensors(const SensorReport& report) {
    // Uptime becomes hours with one decimal, so 5400 seconds reads as 1.5. The two network rates
    // are the report's own totals and are not summed from the connections listed further down.
    Table t{
        {"model", report.model},
        {"uptime_hours", decimal(report.uptimeSeconds / 3600.0)},
        {"net_in_mb_s", mib(report.networkInBytesPerSec)},
        {"net_out_mb_s", mib(report.networkOutBytesPerSec)},
        {"disk_read_mb_s", mib(report.diskReadBytesPerSec)},
        {"disk_write_mb_s", mib(report.diskWriteBytesPerSec)},
    };
    putIfKnown(t, "cpu_c", report.cpuCelsius);
    putIfKnown(t, "cpu_max_c", report.cpuMaxCelsius);
    putIfKnown(t, "gpu_c", report.gpuCelsius);
    putIfKnown(t, "system_watts", report.systemWatts);
    putIfKnown(t, "gpu_percent", report.gpuPercent);
    // The fans key is always set, but its type varies: a list when the machine has fans, which may
    // be empty, and a text when it has none. Speeds lose their fraction, so 1999.8 rpm reads as
    // 1999.
    if (report.hasFans) {
        List fans;
        for (const FanInfo& fan : report.fans) {
            fans.push_back(Table{
                {"rpm", truncated(fan.rpm)},
                {"min", truncated(fan.minRPM)},
                {"max", truncated(fan.maxRPM)},
                {"manual", fan.manual},
            });
        }
        t["fans"] = std::move(fans);
    } else {
        t["fans"] = "none (passive cooling)";
    }
    if (report.battery) t["battery"] = battery(*report.battery);
    // Connections that were not read leave the key out, while a reading that found none gives an
    // empty list.
    if (report.connections) {
        List connections;
        for (const NetworkConnection& c : *report.connections) connections.push_back(connection(c));
        t["network_connections"] = std::move(connections);
    }
    return t;
}

}  // namespace Compact
