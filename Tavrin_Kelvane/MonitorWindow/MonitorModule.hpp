#pragma once
// The ten parts of the monitor page: the identity of the overview rows and of the details card.

#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class MonitorModule { health, cpu, memory, fans, disk, network, gpu, power, sensors, devices };

namespace MonitorModules {

// Every module, in the page's order.
inline constexpr std::array<MonitorModule, 10> all{
    MonitorModule::health, MonitorModule::cpu,   MonitorModule::memory, MonitorModule::fans,
    MonitorModule::disk,   MonitorModule::network, MonitorModule::gpu,  MonitorModule::power,
    MonitorModule::sensors, MonitorModule::devices};

// "health", "cpu", …: the stored and compared name.
std::string_view rawValue(MonitorModule module);
std::optional<MonitorModule> fromRawValue(std::string_view raw);

// The module's title (a localizable key) and its symbol's name.
std::string title(MonitorModule module);
std::string_view symbol(MonitorModule module);

}  // namespace MonitorModules
