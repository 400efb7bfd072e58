/*
 * Builds invented readings and lays them over copies of a snapshot, so the one handed to
 * firstStage stays unchanged. firstStage replaces the drives, the UPS and the simulator; nextStage
 * takes its result and changes what differs, so the stages have to be built in the order 1, 2, 3.
 */
#include "Tavrin_Kelvane/Render/DiskWatchDemo.hpp"

#include "VantorCore/Config/Classifier.hpp"

#include <cstdint>

namespace Render::DiskWatchDemo {

DriveHealth drive(const std::string& name, int percentUsed, int mediaErrors) {
    std::vector<std::uint8_t> log(512, 0);
    // Low byte first: 0x2C + 0x01 × 256 = 44 + 256 = 300 K, about 27 °C.
    log[1] = 0x2C;  // composite temperature 0x012C = 300 K
    log[2] = 0x01;
    log[3] = 100;   // available spare
    log[4] = 10;    // spare threshold
    log[5] = static_cast<std::uint8_t>(percentUsed);
    // The lowest byte of a wider counter whose other bytes stay 0; the cast keeps 8 bits, so 256
    // would read as 0.
    log[160] = static_cast<std::uint8_t>(mediaErrors);
    return *DriveHealth::fromLog(name, log);
}

std::vector<DriveHealth> drives(int stage) {
    switch (stage) {
    case 1: return {drive("APPLE SSD AP1024Z", 84, 0)};
    case 2: return {drive("APPLE SSD AP1024Z", 12, 3)};
    default:
        return {drive("APPLE SSD AP1024Z", 84, 0), drive("Samsung SSD 990 PRO 2TB", 3, 1), drive("SSD", 2, 0)};
    }
}

PowerReading ups(int stage) {
    PowerReading reading;
    reading.kind = PowerReading::Kind::ups;
    reading.name = "Eaton 5E";
    reading.shutdown = UPSShutdown{20, std::nullopt, std::nullopt};
    if (stage == 1) {
        reading.percent = 100;
    } else {
        reading.percent = 64;
        reading.onBattery = true;
        reading.minutesLeft = 14;
    }
    return reading;
}

AppGroup simulatorApp() {
    return AppGroup("Simulator", Classifier::simulatorApp, "com.apple.iphonesimulator", 0, 212, 184.0,
                    5'600'000'000, ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt);
}

VantorSnapshot firstStage(const VantorSnapshot& found) {
    VantorSnapshot working = found;
    MonitorExtras extras = working.extras.value_or(MonitorExtras{});
    extras.hdds.reset();
    extras.drives = drives(1);
    working.extras = std::move(extras);
    if (working.sensors) working.sensors->ups = ups(1);
    // A Simulator entry already among the found apps is left out by its bundle path, so the app is
    // not listed twice.
    std::vector<AppGroup> apps{simulatorApp()};
    for (const AppGroup& app : found.apps) {
        if (app.bundlePath != Classifier::simulatorApp) apps.push_back(app);
    }
    working.apps = std::move(apps);
    return working;
}

VantorSnapshot nextStage(VantorSnapshot working, int stage) {
    // Stage 3 changes the drives alone and keeps the UPS on battery from stage 2.
    if (stage == 2 && working.sensors) working.sensors->ups = ups(2);
    if (!working.extras) working.extras.emplace();
    working.extras->drives = drives(stage);
    return working;
}

}  // namespace Render::DiskWatchDemo
