#pragma once
// The battery state of one connected device: keyboard, mouse, trackpad, headphones with
// their case, or anything else that reports a level.

#include "VantorCore/Json/JsonCoding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DeviceBattery {
    std::string name;
    std::string kind;                 // "keyboard", "mouse", "trackpad", "headphones" or "other"
    std::optional<int> percent;       // main battery
    std::optional<int> left;          // left earbud
    std::optional<int> right;         // right earbud
    std::optional<int> caseLevel;     // charging case

    // `name` followed directly by `kind`.
    std::string id() const { return name + kind; }
    // The lowest of percent, left and right that are present (the case does not count).
    std::optional<int> lowest() const;

    // The devices' own batteries under `sysRoot`, then those the system profiler at
    // `profiler` reports that are not listed yet (by exact name). An empty `profiler`
    // skips the run. Never throws; blocks up to about 10 seconds while the profiler runs.
    static std::vector<DeviceBattery> read(const std::filesystem::path& sysRoot, const std::string& profiler);
    // The same with "/sys" and "system_profiler" looked up on PATH.
    static std::vector<DeviceBattery> read();

    // The batteries of connected devices: power supplies whose scope is "Device" and type
    // "Battery", with a whole-number capacity and a model name (else manufacturer); the
    // first of each name wins.
    static std::vector<DeviceBattery> deviceList(const std::filesystem::path& sysRoot);
    // The profiler's Bluetooth report as JSON bytes; nothing when it cannot start, exits
    // with an error or is still running after `timeoutSeconds` (it is then killed).
    static std::optional<std::string> runProfiler(const std::string& profiler, double timeoutSeconds = 10);
    // The devices with at least one level in the profiler's report; empty when the report
    // is not the expected JSON.
    static std::vector<DeviceBattery> profilerList(std::string_view json);
    // `first` followed by the devices of `more` whose name is not listed yet.
    static std::vector<DeviceBattery> merged(std::vector<DeviceBattery> first, const std::vector<DeviceBattery>& more);

    // Kind from a product name: contains keyboard, trackpad, mouse (in that order), else other.
    static std::string kindOfProduct(std::string_view product);
    // Kind from the profiler's minor type compared whole, ignoring case.
    static std::string kindOfMinorType(std::string_view minorType);
    // A level text such as "85%": every "%" removed, spaces and tabs trimmed, then a
    // decimal integer with an optional sign; nothing for anything else.
    static std::optional<int> level(std::string_view text);

    friend bool operator==(const DeviceBattery&, const DeviceBattery&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("kind", self.kind)("percent", self.percent)("left", self.left)("right", self.right)(
            "caseLevel", self.caseLevel);
    }
};
