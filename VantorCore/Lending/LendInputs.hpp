#pragma once
// One reading of this machine's situation as the lending decisions see it: who is at
// the machine, its power, heat and memory, and its own work. The lend sensor fills it;
// the lend rule and the guest pacer only read it.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// The thermal level of a reading, in rising order (the order compares levels).
enum class Thermal {
    nominal,   // "nominal"
    fair,      // "fair"
    serious,   // "serious"
    critical,  // "critical"
};

std::string_view rawValue(Thermal level);
// Exactly the four raw words; anything else is absent.
std::optional<Thermal> thermalFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const Thermal& level);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, Thermal& level);

// The memory pressure of a reading, in rising order.
enum class MemoryPressureLevel {
    normal,    // "normal"
    warning,   // "warning"
    critical,  // "critical"
};

std::string_view rawValue(MemoryPressureLevel level);
// Exactly the three raw words; anything else is absent.
std::optional<MemoryPressureLevel> memoryPressureLevelFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const MemoryPressureLevel& level);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, MemoryPressureLevel& level);

struct LendInputs {
    double idleSeconds = 0;         // since the owner's last input (keyboard, pointer)
    bool screenLocked = false;
    double secondsSinceLock = 0;    // since the screen was locked; read only while it is
    bool onAC = false;              // on mains power
    bool lidOpen = false;
    bool displayAssertion = false;  // another process keeps the display awake: a call or a video
    Thermal thermal = Thermal::nominal;
    MemoryPressureLevel memoryPressure = MemoryPressureLevel::normal;
    double otherCPUPercent = 0;     // this machine's own work, guest jobs left out; 100 = every core busy
    bool ownQueueBusy = false;      // a job of this machine's own queue is running
    std::int64_t idleThresholdMinutes = 0;  // the owner's setting: idle minutes after which the machine is free
    bool allowed = false;           // the owner allows lending

    bool operator==(const LendInputs&) const = default;

    // Every member is required when decoding.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("idleSeconds", self.idleSeconds)("screenLocked", self.screenLocked)("secondsSinceLock",
                                                                               self.secondsSinceLock)(
            "onAC", self.onAC)("lidOpen", self.lidOpen)("displayAssertion", self.displayAssertion)(
            "thermal", self.thermal)("memoryPressure", self.memoryPressure)("otherCPUPercent", self.otherCPUPercent)(
            "ownQueueBusy", self.ownQueueBusy)("idleThresholdMinutes", self.idleThresholdMinutes)("allowed",
                                                                                                 self.allowed);
    }
};
