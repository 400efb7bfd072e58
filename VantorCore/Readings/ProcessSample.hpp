#pragma once
// The per-process and per-app records of every snapshot.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/ProcessCategory.hpp"

#include <cstdint>
#include <optional>
#include <string>

// One process of a snapshot, with its rates over the last sampling interval.
struct ProcessSample {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::string name;
    std::string path;
    std::string arguments;
    // Percent of one core over the last interval, one decimal; 0 when not measurable.
    double cpuPercent = 0;
    // Memory footprint; 0 when not read.
    std::uint64_t memoryBytes = 0;
    ProcessCategory category = ProcessCategory::system;
    std::optional<std::string> appName;
    std::optional<std::uint64_t> realBytes;
    std::optional<std::uint64_t> privateBytes;
    std::optional<double> diskReadPerSec;
    std::optional<double> diskWritePerSec;
    std::optional<std::string> bundleID;
    std::optional<std::int32_t> agentPid;
    bool orphaned = false;
    std::optional<int> readyThreads;

    std::int32_t id() const { return pid; }

    // Bytes read and written per second; an absent rate counts as 0.
    double diskIO() const { return diskReadPerSec.value_or(0) + diskWritePerSec.value_or(0); }

    // Whether the agent with pid `agent` (none: no agent asks) may stop this process:
    // only AI tasks, orphaned ones by anybody, the others by the agent that owns them.
    bool killable(std::optional<std::int32_t> agent) const;

    friend bool operator==(const ProcessSample&, const ProcessSample&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("ppid", self.ppid)("name", self.name)("path", self.path)("arguments", self.arguments)(
            "cpuPercent", self.cpuPercent)("memoryBytes", self.memoryBytes)("category", self.category)(
            "appName", self.appName)("realBytes", self.realBytes)("privateBytes", self.privateBytes)(
            "diskReadPerSec", self.diskReadPerSec)("diskWritePerSec", self.diskWritePerSec)("bundleID", self.bundleID)(
            "agentPid", self.agentPid)("orphaned", self.orphaned)("readyThreads", self.readyThreads);
    }
};

// The processes of one app bundle gathered into one record.
struct AppGroup {
    std::string name;
    // Path of the app's outermost bundle; also the record's identity.
    std::string bundlePath;
    std::optional<std::string> bundleID;
    std::int32_t mainPid = 0;
    int processCount = 0;
    double cpuPercent = 0;
    std::uint64_t memoryBytes = 0;
    ProcessCategory category = ProcessCategory::userApp;
    std::optional<std::uint64_t> realBytes;
    std::optional<std::uint64_t> privateBytes;
    std::optional<double> diskPerSec;

    AppGroup() = default;
    AppGroup(std::string name, std::string bundlePath, std::optional<std::string> bundleID, std::int32_t mainPid,
             int processCount, double cpuPercent, std::uint64_t memoryBytes, ProcessCategory category,
             std::optional<std::uint64_t> realBytes, std::optional<std::uint64_t> privateBytes,
             std::optional<double> diskPerSec)
        : name(std::move(name)), bundlePath(std::move(bundlePath)), bundleID(std::move(bundleID)), mainPid(mainPid),
          processCount(processCount), cpuPercent(cpuPercent), memoryBytes(memoryBytes), category(category),
          realBytes(realBytes), privateBytes(privateBytes), diskPerSec(diskPerSec) {}

    const std::string& id() const { return bundlePath; }

    friend bool operator==(const AppGroup&, const AppGroup&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("bundlePath", self.bundlePath)("bundleID", self.bundleID)("mainPid", self.mainPid)(
            "processCount", self.processCount)("cpuPercent", self.cpuPercent)("memoryBytes", self.memoryBytes)(
            "category", self.category)("realBytes", self.realBytes)("privateBytes", self.privateBytes)(
            "diskPerSec", self.diskPerSec);
    }
};
