#pragma once
// The rows of the monitor page: processes, drives, disks, links, battery, sensors, devices.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One process of the monitor page. Memory in bytes, disk in bytes per second.
struct RemoteProcess {
    std::int32_t pid = 0;
    std::string name;
    double cpu = 0;  // percent of one core
    double memory = 0;
    std::optional<double> real;
    std::optional<double> privateBytes;
    std::optional<double> read;
    std::optional<double> write;
    bool ai = false;  // an AI agent or a task one started

    friend bool operator==(const RemoteProcess& a, const RemoteProcess& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("name", self.name)("cpu", self.cpu)("memory", self.memory)("real", self.real)(
            "private", self.privateBytes)("read", self.read)("write", self.write)("ai", self.ai);
    }
};

// SMART health of one NVMe drive.
struct RemoteDrive {
    std::string name;
    std::optional<std::int64_t> celsius;
    std::int64_t percentUsed = 0;  // wear in percent of rated life; may pass 100
    std::int64_t availableSpare = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t powerCycles = 0;
    double bytesWritten = 0;
    double bytesRead = 0;
    bool failing = false;
    std::optional<std::string> diskID;   // "ssd:" and the serial number, or the name without one
    std::optional<std::string> verdict;  // "ok", "watch", "fail" or "unknown"
    std::optional<std::string> reason;
    std::optional<std::int64_t> spareThreshold;
    std::optional<std::uint64_t> mediaErrors;
    std::optional<std::uint64_t> unsafeShutdowns;
    std::optional<std::int64_t> criticalWarning;

    friend bool operator==(const RemoteDrive& a, const RemoteDrive& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("celsius", self.celsius)("percentUsed", self.percentUsed)(
            "availableSpare", self.availableSpare)("powerOnHours", self.powerOnHours)("powerCycles", self.powerCycles)(
            "bytesWritten", self.bytesWritten)("bytesRead", self.bytesRead)("failing", self.failing)(
            "diskID", self.diskID)("verdict", self.verdict)("reason", self.reason)(
            "spareThreshold", self.spareThreshold)("mediaErrors", self.mediaErrors)(
            "unsafeShutdowns", self.unsafeShutdowns)("criticalWarning", self.criticalWarning);
    }
};

// SMART health of one external disk.
struct RemoteHDD {
    std::string id;
    std::string name;
    std::optional<bool> passed;  // the disk's self-assessment; absent when it gave none
    std::optional<std::uint64_t> reallocated;
    std::optional<std::uint64_t> reallocatedBefore;  // sent only when below reallocated
    std::optional<std::uint64_t> pending;
    std::optional<std::uint64_t> uncorrectable;
    std::optional<std::uint64_t> crcErrors;
    std::optional<std::uint64_t> crcErrorsBefore;  // sent only when below crcErrors
    std::optional<std::int64_t> celsius;
    std::optional<std::uint64_t> powerOnHours;
    std::optional<std::uint64_t> powerCycles;
    Date date{};  // when the reading was taken
    bool failing = false;
    bool warning = false;
    std::optional<std::string> diskID;
    std::optional<std::string> verdict;
    std::optional<std::string> reason;

    friend bool operator==(const RemoteHDD& a, const RemoteHDD& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("passed", self.passed)("reallocated", self.reallocated)(
            "reallocatedBefore", self.reallocatedBefore)("pending", self.pending)("uncorrectable", self.uncorrectable)(
            "crcErrors", self.crcErrors)("crcErrorsBefore", self.crcErrorsBefore)("celsius", self.celsius)(
            "powerOnHours", self.powerOnHours)("powerCycles", self.powerCycles)("date", self.date)(
            "failing", self.failing)("warning", self.warning)("diskID", self.diskID)("verdict", self.verdict)(
            "reason", self.reason);
    }
};

// One active network link.
struct RemoteConnection {
    std::string name;
    std::optional<double> linkBitsPerSec;
    std::optional<std::string> wifiStandard;
    std::optional<std::int64_t> rssi;  // dBm
    std::optional<std::string> address;

    friend bool operator==(const RemoteConnection& a, const RemoteConnection& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("linkBitsPerSec", self.linkBitsPerSec)("wifiStandard", self.wifiStandard)(
            "rssi", self.rssi)("address", self.address);
    }
};

// The machine's own battery.
struct RemoteBattery {
    std::int64_t percent = 0;
    bool charging = false;
    bool onAC = false;
    std::optional<std::int64_t> minutesLeft;
    std::optional<std::int64_t> healthPercent;
    std::optional<std::int64_t> cycles;

    friend bool operator==(const RemoteBattery& a, const RemoteBattery& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("percent", self.percent)("charging", self.charging)("onAC", self.onAC)("minutesLeft", self.minutesLeft)(
            "healthPercent", self.healthPercent)("cycles", self.cycles);
    }
};

// One sensor reading.
struct RemoteReading {
    std::string name;
    double value = 0;

    friend bool operator==(const RemoteReading& a, const RemoteReading& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("value", self.value);
    }
};

// Battery levels of one connected wireless device.
struct RemoteDevice {
    std::string name;
    std::string kind;  // "headphones", "keyboard", "mouse", "trackpad" or "other"
    std::optional<std::int64_t> percent;
    std::optional<std::int64_t> left;
    std::optional<std::int64_t> right;
    std::optional<std::int64_t> caseLevel;

    friend bool operator==(const RemoteDevice& a, const RemoteDevice& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("kind", self.kind)("percent", self.percent)("left", self.left)("right", self.right)(
            "caseLevel", self.caseLevel);
    }
};
