#pragma once
// The detailed monitor page a status carries.

#include "RemoteCore/Wire/RemoteMonitorRows.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The detailed monitor page of a status. Memory in bytes, rates per second.
struct RemoteMonitor {
    std::optional<std::string> model;
    std::optional<std::string> chip;
    std::optional<double> uptime;   // seconds since boot
    std::optional<double> cpuUser;  // fraction of all CPU time
    std::optional<double> cpuSystem;
    std::optional<std::vector<double>> coreLoads;
    std::int64_t efficiencyCores = 0;
    std::vector<double> loadAverage;  // over 1, 5 and 15 minutes
    std::optional<double> cpuMaxCelsius;
    std::vector<RemoteProcess> cpuProcesses;  // up to 6, busiest first
    double memoryApp = 0;
    double memoryWired = 0;
    double memoryCompressed = 0;
    double memoryCached = 0;
    std::vector<RemoteProcess> memoryProcesses;  // up to 8, largest first
    double diskRead = 0;
    double diskWrite = 0;
    std::vector<RemoteProcess> diskProcesses;  // up to 5, busiest first
    std::vector<RemoteDrive> drives;
    std::optional<std::vector<RemoteHDD>> hdds;
    std::optional<std::vector<std::string>> hddsWaiting;  // external disks still waiting for a reading
    std::optional<std::vector<std::string>> noSMART;      // external disks without SMART data
    double netIn = 0;
    double netOut = 0;
    std::vector<RemoteConnection> connections;
    std::optional<double> latencyMs;
    std::optional<double> jitterMs;
    std::optional<std::string> publicIP;
    std::optional<std::int64_t> gpuPercent;
    std::optional<double> gpuCelsius;
    std::optional<double> watts;
    std::optional<RemoteBattery> battery;
    std::vector<RemoteReading> temperatures;  // up to 8, hottest first
    std::vector<double> fans;                 // rpm of each fan
    std::vector<RemoteDevice> devices;
    std::string thermal;  // "nominal", "fair", "serious", "critical" or "unknown"
    std::optional<RemotePower> power;

    friend bool operator==(const RemoteMonitor& a, const RemoteMonitor& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("model", self.model)("chip", self.chip)("uptime", self.uptime)("cpuUser", self.cpuUser)(
            "cpuSystem", self.cpuSystem)("coreLoads", self.coreLoads)("efficiencyCores", self.efficiencyCores)(
            "loadAverage", self.loadAverage)("cpuMaxCelsius", self.cpuMaxCelsius)("cpuProcesses", self.cpuProcesses)(
            "memoryApp", self.memoryApp)("memoryWired", self.memoryWired)("memoryCompressed", self.memoryCompressed)(
            "memoryCached", self.memoryCached)("memoryProcesses", self.memoryProcesses)("diskRead", self.diskRead)(
            "diskWrite", self.diskWrite)("diskProcesses", self.diskProcesses)("drives", self.drives)("hdds", self.hdds)(
            "hddsWaiting", self.hddsWaiting)("noSMART", self.noSMART)("netIn", self.netIn)("netOut", self.netOut)(
            "connections", self.connections)("latencyMs", self.latencyMs)("jitterMs", self.jitterMs)(
            "publicIP", self.publicIP)("gpuPercent", self.gpuPercent)("gpuCelsius", self.gpuCelsius)(
            "watts", self.watts)("battery", self.battery)("temperatures", self.temperatures)("fans", self.fans)(
            "devices", self.devices)("thermal", self.thermal)("power", self.power);
    }
};
