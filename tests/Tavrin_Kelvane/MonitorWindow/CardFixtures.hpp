/*
 * Builds fixed, repeatable test data without reading a clock or any hardware. desktop() fills a
 * complete snapshot, and each variant takes its own copy by value, overwrites a few fields and
 * returns it, so no state is shared between calls. Variants that write through sensors or extras
 * rely on desktop() having filled those optionals. history() stands apart, but counts from the
 * same start() moment, so its points and the snapshot lie on one time line.
 */
#pragma once
// Snapshots and histories the card tests draw: a laptop on battery, a desktop on a UPS,
// no sensors, a hybrid CPU, an NVMe drive with low spare, an external disk with growth,
// seven temperatures, earbuds with their case.

#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cmath>
#include <string>

namespace cardFixtures {

// The common zero of the time line. With the defaults, the last history point falls at 199 * 3 =
// 597 s, just before the desktop snapshot at 600 s; moving this moment shifts both together.
inline Date start() { return Clock::fromSecondsSince1970(1'781'000'000); }

// Takes the size in units of 2^20 bytes: 1800 becomes 1,887,436,800. App name, real size and disk
// rates keep their defaults here, so a caller that needs them sets them on the result.
inline ProcessSample process(std::int32_t pid, std::string name, std::string path, double cpu, std::uint64_t mb,
                             ProcessCategory category = ProcessCategory::userApp) {
    ProcessSample p;
    p.pid = pid;
    p.name = std::move(name);
    p.path = std::move(path);
    p.cpuPercent = cpu;
    p.memoryBytes = mb << 20;
    p.category = category;
    return p;
}

// `count` points `spacing` seconds apart, with slow waves in every series.
inline MetricHistory history(int count = 200, double spacing = 3) {
    // Stays empty when count is zero or negative, since the loop then never runs.
    std::vector<MetricHistory::Point> points;
    for (int i = 0; i < count; ++i) {
        // Scaled so that the default spacing of 3 gives t == i. A wider spacing samples the same
        // waves more coarsely instead of stretching them in time.
        const double t = i * spacing / 3;
        MetricHistory::Point p;
        // The offset is cut to whole milliseconds, so fractional spacings work: spacing 0.5 puts
        // point 3 at 1500 ms.
        p.date = start() + std::chrono::milliseconds(static_cast<long long>(i * spacing * 1000));
        // Each wave's amplitude stays within its base value, so no series swings below zero: here
        // 0.35 - 0.25 - 0.1 = 0 at the lowest and 0.7 at the highest.
        p.cpu = 0.35 + 0.25 * std::sin(t / 9) + 0.1 * std::sin(t / 2.3);
        p.cpuSystem = 0.08 + 0.04 * std::sin(t / 5);
        p.memory = 0.62 + 0.05 * std::sin(t / 30);
        p.netIn = 400'000 + 350'000 * std::sin(t / 7);
        p.netOut = 60'000 + 40'000 * std::sin(t / 4);
        p.diskRead = 2'000'000 + 1'500'000 * std::sin(t / 6);
        p.diskWrite = 900'000 + 800'000 * std::sin(t / 11);
        p.gpu = 0.2 + 0.15 * std::sin(t / 8);
        p.watts = 18 + 6 * std::sin(t / 10);
        points.push_back(p);
    }
    return MetricHistory(points);
}

// A desktop with sensors, processes, volumes, drives, a link and latency.
inline VantorSnapshot desktop() {
    VantorSnapshot s;
    // Set before the latency samples further down, which are stamped with this value.
    s.metrics.timestamp = start() + std::chrono::seconds(600);
    auto& cpu = s.metrics.cpu;
    // Equals user plus system, 0.31 + 0.12; change the three together.
    cpu.usage = 0.43;
    cpu.user = 0.31;
    cpu.system = 0.12;
    cpu.logicalCores = 8;
    cpu.loadAverage1m = 3.42;
    cpu.loadAverage5m = 2.9;
    cpu.loadAverage15m = 2.1;
    // One entry per logical core, eight in all, including a fully idle one.
    cpu.cores = std::vector<double>{0.62, 0.41, 0.88, 0.15, 0.0, 0.33, 0.71, 0.27};
    auto& m = s.metrics.memory;
    m.totalBytes = 32ull << 30;
    m.appBytes = 14ull << 30;
    m.wiredBytes = 3ull << 30;
    m.compressedBytes = 2ull << 30;
    // Derived from the three parts: 14 + 3 + 2 = 19 GiB used, which leaves 13 GiB available. The
    // cached 6 GiB is not counted as used.
    m.usedBytes = m.appBytes + m.wiredBytes + m.compressedBytes;
    m.cachedBytes = 6ull << 30;
    m.availableBytes = m.totalBytes - m.usedBytes;
    m.swapUsedBytes = 600ull << 20;
    m.pressure = "warning";
    s.metrics.volumes = {{"/", "System", 1'000'000'000'000, 420'000'000'000},
                         {"/home", "Home", 2'000'000'000'000, 150'000'000'000}};
    s.metrics.thermalState = "fair";
    s.processes = {
        process(4100, "firefox", "/opt/firefox/firefox", 38.5, 1800),
        process(4120, "Web Content", "/opt/firefox/firefox", 12.0, 900),
        process(5200, "claude", "/usr/bin/claude", 22.4, 600, ProcessCategory::aiAgent),
        process(5210, "cc1plus", "/usr/lib/gcc/cc1plus", 97.0, 420, ProcessCategory::aiTask),
        process(6100, "a-very-long-process-name-that-will-not-fit-anywhere-at-all", "/usr/bin/x", 4.1, 120),
        process(700, "Xorg", "/usr/lib/xorg/Xorg", 3.0, 300, ProcessCategory::system),
    };
    // These lines address processes by position, so inserting or reordering entries above would
    // move the values to other processes. Both Firefox processes get the same app name, while the
    // rest have none.
    s.processes[0].appName = s.processes[1].appName = "Firefox";
    s.processes[0].realBytes = 1200ull << 20;
    s.processes[3].diskReadPerSec = 4'200'000;
    s.processes[3].diskWritePerSec = 1'100'000;
    s.processes[0].diskWritePerSec = 350'000;
    s.processes[5].diskReadPerSec = 900;
    SensorReport r;
    r.chip = "AMD Ryzen 7 7840U";
    // 3 days and 4 hours, 273,600 seconds.
    r.uptimeSeconds = 3 * 86400 + 4 * 3600;
    r.cpuCelsius = 61.4;
    r.cpuMaxCelsius = 74.6;
    r.gpuCelsius = 55.2;
    r.gpuPercent = 27;
    r.hasFans = true;
    r.fans = {FanInfo(0, 2150, 1200, 5800, std::nullopt, false), FanInfo(1, 1900, 1200, 5200, std::nullopt, false)};
    r.temperatures = {{"Composite", 41.9}, {"edge", 55.2}, {"Tctl", 61.4}};
    r.systemWatts = 21.7;
    r.networkInBytesPerSec = 512'000;
    r.networkOutBytesPerSec = 48'000;
    // The totals follow the process rates above: the writes add up exactly, 1,100,000 + 350,000,
    // and the reads match but for the 900 bytes of Xorg.
    r.diskReadBytesPerSec = 4'200'000;
    r.diskWriteBytesPerSec = 1'450'000;
    NetworkConnection wifi;
    wifi.bsdName = "wlp2s0";
    wifi.name = "Wi-Fi";
    wifi.kind = NetworkConnection::Kind::wifi;
    wifi.primary = true;
    wifi.linkBitsPerSec = 866e6;
    // The nested value must exist before the lines below write through the arrow.
    wifi.wifi = NetworkConnection::WiFi{};
    wifi.wifi->standard = "Wi-Fi 6";
    wifi.wifi->bandGHz = "5";
    wifi.wifi->rssi = -58;
    wifi.address = "192.168.1.23";
    NetworkConnection cable;
    cable.bsdName = "enp3s0";
    cable.name = "Ethernet";
    cable.linkBitsPerSec = 1e9;
    cable.address = "10.0.0.4";
    // Holds copies, so later edits to wifi or cable would not reach the report; the same goes for
    // the report once it is assigned to the snapshot.
    r.connections = std::vector<NetworkConnection>{wifi, cable};
    s.sensors = r;
    MonitorExtras extras;
    DriveHealth drive;
    drive.name = "Samsung SSD 990 PRO 1TB";
    drive.serial = "S6Z1";
    drive.celsius = 43;
    drive.percentUsed = 4;
    drive.availableSpare = 100;
    drive.spareThreshold = 10;
    drive.powerCycles = 812;
    drive.powerOnHours = 3120;
    drive.bytesRead = 38e12;
    drive.bytesWritten = 21e12;
    extras.drives = std::vector<DriveHealth>{drive};
    Latency latency;
    // Ten values between 12.9 and 22 with one spike of 171, all added at the same timestamp.
    for (double ms : {14.0, 18.2, 12.9, 16.4, 22.0, 13.1, 171.0, 15.5, 14.2, 19.9, 13.3})
        latency.add(ms, s.metrics.timestamp);
    extras.latency = latency;
    s.extras = extras;
    return s;
}

// Keeps all of the desktop's readings, fans included, and adds a battery with 215 minutes (3 h 35
// min) left; the power draw drops from 21.7 to 9.8.
inline VantorSnapshot laptopOnBattery() {
    VantorSnapshot s = desktop();
    SensorReport::Battery b;
    b.percent = 64;
    b.minutesLeft = 215;
    b.cycleCount = 148;
    b.healthPercent = 92;
    b.celsius = 31.9;
    s.sensors->battery = b;
    s.sensors->systemWatts = 9.8;
    return s;
}

// Leaves the internal battery unset, so the UPS is the only power source with a charge here.
inline VantorSnapshot desktopOnUps() {
    VantorSnapshot s = desktop();
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Back-UPS ES 700";
    ups.percent = 87;
    ups.onBattery = true;
    ups.minutesLeft = 12;
    ups.shutdown = UPSShutdown{20, 5, std::nullopt};
    s.sensors->ups = ups;
    return s;
}

// Metrics and processes remain. After the resets nothing may be written through sensors or extras,
// so this is no base for the other variants.
inline VantorSnapshot noSensors() {
    VantorSnapshot s = desktop();
    s.sensors.reset();
    s.extras.reset();
    return s;
}

// The 4 efficiency and 8 performance cores add up to the twelve loads listed, which replace the
// desktop's eight.
inline VantorSnapshot hybridCpu() {
    VantorSnapshot s = desktop();
    s.metrics.cpu.cores = std::vector<double>{0.12, 0.08, 0.2, 0.05, 0.9, 0.74, 0.66, 0.95, 0.81, 0.58, 0.0, 0.47};
    s.metrics.cpu.efficiencyCores = 4;
    s.metrics.cpu.performanceCores = 8;
    return s;
}

// Edits the desktop's single drive in place through a reference, so that list must not be empty.
// The spare of 14 is low but still above the threshold of 10 set there.
inline VantorSnapshot nvmeLowSpare() {
    VantorSnapshot s = desktop();
    DriveHealth& d = s.extras->drives->front();
    d.availableSpare = 14;
    d.percentUsed = 83;
    d.unsafeShutdowns = 37;
    return s;
}

// Growth is the gap between a count and its earlier value: 8 - 5 = 3 reallocated and 3 - 1 = 2 CRC
// errors. The reading is dated 30 hours before the snapshot, and the desktop's own drive stays
// listed beside this disk.
inline VantorSnapshot externalDiskWithGrowth() {
    VantorSnapshot s = desktop();
    HDDHealth disk;
    disk.id = "wd-1";
    disk.name = "WD Elements";
    disk.passed = true;
    disk.reallocated = 8;
    disk.reallocatedBefore = 5;
    disk.pending = 0;
    disk.uncorrectable = 0;
    disk.crcErrors = 3;
    disk.crcErrorsBefore = 1;
    disk.celsius = 38;
    disk.powerOnHours = 14210;
    disk.powerCycles = 2204;
    disk.date = s.metrics.timestamp - std::chrono::hours(30);
    s.extras->hdds = std::vector<HDDHealth>{disk};
    s.extras->hddsWaiting = std::vector<std::string>{"Seagate Backup"};
    s.extras->noSMART = std::vector<std::string>{"USB Stick"};
    return s;
}

// Replaces the whole list, so the desktop's three temperatures are repeated among the seven. For
// the fans only the flag changes; the two fan entries stay in the report.
inline VantorSnapshot sevenTemperatures() {
    VantorSnapshot s = desktop();
    s.sensors->temperatures = {{"Composite", 41.9}, {"edge", 55.2},  {"Tctl", 61.4},  {"acpitz", 50.5},
                               {"iwlwifi", 44.4},   {"nvme Sensor 2", 47.0}, {"amdgpu mem", 58.5}};
    s.sensors->hasFans = false;
    return s;
}

// The earbuds carry left, right and case levels and no overall percent, while the keyboard and
// mouse have only the percent. The three earbud levels differ, so a mix-up between them would
// show.
inline VantorSnapshot earbudsWithCase() {
    VantorSnapshot s = desktop();
    DeviceBattery buds;
    buds.name = "Galaxy Buds2 Pro";
    buds.kind = "headphones";
    buds.left = 15;
    buds.right = 72;
    buds.caseLevel = 38;
    DeviceBattery keyboard;
    keyboard.name = "MX Keys";
    keyboard.kind = "keyboard";
    keyboard.percent = 55;
    DeviceBattery mouse;
    mouse.name = "MX Master 3S";
    mouse.kind = "mouse";
    mouse.percent = 90;
    s.extras->devices = std::vector<DeviceBattery>{buds, keyboard, mouse};
    return s;
}

}  // namespace cardFixtures
