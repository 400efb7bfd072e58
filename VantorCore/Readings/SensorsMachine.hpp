#pragma once
// What the sensor report says about the machine itself: its model, CPU, operating
// system, uptime and GPU use.

#include <filesystem>
#include <optional>
#include <string>

namespace Sensors {

// The firmware's product name (/sys/class/dmi/id/product_name), else the device tree's
// model (boards without DMI), else "Linux".
std::string model(const std::filesystem::path& sysRoot = "/sys");
// The first "model name" of /proc/cpuinfo; empty when there is none.
std::string chip(const std::filesystem::path& procRoot = "/proc");
// PRETTY_NAME of os-release (etcRoot/os-release, else usr/lib/os-release beside etcRoot)
// and the kernel release: "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
std::string osVersion(const std::filesystem::path& etcRoot = "/etc", const std::filesystem::path& procRoot = "/proc");
// Seconds since boot, sleep included.
double uptimeSeconds();
// The busiest GPU's gpu_busy_percent (/sys/class/drm/cardN/device); nothing when no GPU
// reports it.
std::optional<int> gpuPercent(const std::filesystem::path& sysRoot = "/sys");

}  // namespace Sensors
