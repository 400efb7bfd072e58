#pragma once
// The rows of a status: apps, AI tasks, power, disk trouble, and the running apps a device may quit.

#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "VantorCore/Readings/AppSort.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One of the heaviest apps of a status. Memory in MiB, disk in KiB per second.
struct RemoteApp {
    std::string name;
    std::optional<std::string> bundleID;
    std::string bundlePath;
    std::int32_t pid = 0;  // the app's main process
    double cpu = 0;        // percent of one core
    std::int64_t memoryMB = 0;
    bool quittable = false;  // the owner may quit it from a paired device
    bool ai = false;         // an AI agent
    std::optional<std::int64_t> realMB;
    std::optional<std::int64_t> privateMB;
    std::optional<std::int64_t> diskKBps;
    // Tells rows apart in lists: "bundlePath#pid".
    std::string identity() const { return bundlePath + "#" + std::to_string(pid); }

    friend bool operator==(const RemoteApp& a, const RemoteApp& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("bundleID", self.bundleID)("bundlePath", self.bundlePath)("pid", self.pid)(
            "cpu", self.cpu)("memoryMB", self.memoryMB)("quittable", self.quittable)("ai", self.ai)(
            "realMB", self.realMB)("privateMB", self.privateMB)("diskKBps", self.diskKBps);
    }
};

// One AI task process.
struct RemoteTask {
    std::int32_t pid = 0;
    std::string name;
    double cpu = 0;  // percent of one core
    std::int64_t memoryMB = 0;

    friend bool operator==(const RemoteTask& a, const RemoteTask& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("name", self.name)("cpu", self.cpu)("memoryMB", self.memoryMB);
    }
};

// The UPS or battery feeding the machine.
struct RemotePower {
    std::string kind;  // "ups" or "battery"
    std::string name;  // the UPS's name; empty for the machine's battery
    std::int64_t percent = 0;
    bool onBattery = false;
    bool charging = false;
    std::optional<std::int64_t> minutesLeft;
    // The UPS's shutdown settings: at this charge, this many minutes left, after this many minutes.
    std::optional<std::int64_t> macShutdownPercent;
    std::optional<std::int64_t> macShutdownMinutesLeft;
    std::optional<std::int64_t> macShutdownAfterMinutes;

    friend bool operator==(const RemotePower& a, const RemotePower& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("name", self.name)("percent", self.percent)("onBattery", self.onBattery)(
            "charging", self.charging)("minutesLeft", self.minutesLeft)("macShutdownPercent", self.macShutdownPercent)(
            "macShutdownMinutesLeft", self.macShutdownMinutesLeft)("macShutdownAfterMinutes",
                                                                   self.macShutdownAfterMinutes);
    }
};

// A disk whose health needs watching or fails.
struct RemoteDiskTrouble {
    std::string id;
    std::string name;
    std::string level;   // "watch" or "fail"
    std::string reason;  // "smart", "unreadable", "sectors", "media", "critical", "spare", "wear" or empty

    friend bool operator==(const RemoteDiskTrouble& a, const RemoteDiskTrouble& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("level", self.level)("reason", self.reason);
    }
};

// One running app a paired device may quit.
struct RemoteRunningApp {
    std::string name;
    std::optional<std::string> bundleID;
    std::string bundlePath;
    std::int32_t pid = 0;  // the process quitting addresses
    double cpu = 0;
    std::int64_t memoryMB = 0;
    bool background = false;  // no regular app with a window of its own
    bool quittable = false;
    bool ai = false;
    bool simulator = false;           // the row stands for the simulator
    std::optional<std::string> busy;  // "queue" or "terminals": quitting now would interrupt work
    std::optional<std::vector<RemoteSimulator>> simulators;  // the booted devices, on the simulator row only
    std::optional<std::int64_t> realMB;
    std::optional<std::int64_t> privateMB;
    std::optional<std::int64_t> diskKBps;
    std::string identity() const { return bundlePath + "#" + std::to_string(pid); }

    friend bool operator==(const RemoteRunningApp& a, const RemoteRunningApp& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("bundleID", self.bundleID)("bundlePath", self.bundlePath)("pid", self.pid)(
            "cpu", self.cpu)("memoryMB", self.memoryMB)("background", self.background)("quittable", self.quittable)(
            "ai", self.ai)("simulator", self.simulator)("busy", self.busy)("simulators", self.simulators)(
            "realMB", self.realMB)("privateMB", self.privateMB)("diskKBps", self.diskKBps);
    }
};

// The figures app lists are ordered by, back in bytes: memory from MiB, disk from KiB per
// second.
template <class Row> struct RemoteAppFigures {
    static const std::string& sortBundlePath(const Row& a) { return a.bundlePath; }
    static const std::string& sortName(const Row& a) { return a.name; }
    static double sortCPU(const Row& a) { return a.cpu; }
    static double sortMemory(const Row& a) { return static_cast<double>(a.memoryMB) * 1048576.0; }
    static std::optional<double> sortReal(const Row& a) { return scaled(a.realMB, 1048576.0); }
    static std::optional<double> sortPrivate(const Row& a) { return scaled(a.privateMB, 1048576.0); }
    static std::optional<double> sortDisk(const Row& a) { return scaled(a.diskKBps, 1024.0); }

private:
    static std::optional<double> scaled(const std::optional<std::int64_t>& v, double unit) {
        return v ? std::optional<double>(static_cast<double>(*v) * unit) : std::nullopt;
    }
};

template <> struct AppFigures<RemoteApp> : RemoteAppFigures<RemoteApp> {};
template <> struct AppFigures<RemoteRunningApp> : RemoteAppFigures<RemoteRunningApp> {};
