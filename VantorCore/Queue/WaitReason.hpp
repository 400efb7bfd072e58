#pragma once
// Why a ticket waits. The raw values travel in the queue files; the texts are English.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WaitReason {

inline constexpr std::string_view running = "running";
inline constexpr std::string_view outsideSimulators = "outsideSimulators";
inline constexpr std::string_view settling = "settling";
inline constexpr std::string_view cpu = "cpu";
inline constexpr std::string_view thermal = "thermal";
inline constexpr std::string_view memory = "memory";
inline constexpr std::string_view disk = "disk";
inline constexpr std::string_view load = "load";
inline constexpr std::string_view simulatorService = "simulatorService";
inline constexpr std::string_view simulatorCap = "simulatorCap";

// The English text of a reason; `count` (absent counts as 0) goes with "running" and
// "outsideSimulators". An unknown reason reads as "the Mac is busy".
std::string english(std::string_view reason, std::optional<std::int64_t> count = std::nullopt);

// The reason that the load assessment's reasons point at: memory, disk, thermal, cpu,
// checked in that order, else load.
std::string_view ofLoad(const std::vector<std::string>& reasons);

}  // namespace WaitReason
