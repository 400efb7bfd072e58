/*
 * Keeps the names, titles and symbols of the modules in one constant table and answers the lookups
 * from it. Going from a module to its texts is an index by enum value; going from a stored name
 * back to a module is a search.
 */
#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"

namespace {

struct ModuleRow {
    MonitorModule module;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows must stand in the order of the enum, since rowOf() does not compare the `module` field: cpu
// has the value 1 and therefore reads row 1. A swapped pair would give both modules the other's
// texts.
constexpr std::array<ModuleRow, 10> moduleRows{{
    {MonitorModule::health, "health", "Здоровье и ИИ", "heart"},
    {MonitorModule::cpu, "cpu", "Процессор", "cpu"},
    {MonitorModule::memory, "memory", "Память", "memorychip"},
    {MonitorModule::fans, "fans", "Вентиляторы", "fanblades"},
    {MonitorModule::disk, "disk", "Диск", "internaldrive"},
    {MonitorModule::network, "network", "Сеть", "network"},
    {MonitorModule::gpu, "gpu", "Видео", "square.stack.3d.up"},
    {MonitorModule::power, "power", "Питание", "bolt"},
    {MonitorModule::sensors, "sensors", "Датчики", "thermometer.medium"},
    {MonitorModule::devices, "devices", "Устройства", "airpodspro"},
}};

// There is no range check, so the argument has to be one of the enumerators.
const ModuleRow& rowOf(MonitorModule module) { return moduleRows[static_cast<std::size_t>(module)]; }

}  // namespace

namespace MonitorModules {

// The view points into a string literal and stays valid for the whole run.
std::string_view rawValue(MonitorModule module) { return rowOf(module).raw; }

// The comparison is exact and case matters: "cpu" finds its module, while "CPU" and an empty
// string give nullopt.
std::optional<MonitorModule> fromRawValue(std::string_view raw) {
    for (const ModuleRow& row : moduleRows)
        if (row.raw == raw) return row.module;
    return std::nullopt;
}

std::string title(MonitorModule module) { return std::string(rowOf(module).title); }

std::string_view symbol(MonitorModule module) { return rowOf(module).symbol; }

}  // namespace MonitorModules
