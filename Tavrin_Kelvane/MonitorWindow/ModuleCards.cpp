/*
 * Maps a module to the widget that draws its details and returns it unfilled, ready for the
 * caller's first present().
 */
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryCards.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkGpuCards.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/PowerCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsFansDevicesCards.hpp"

// A widget made with a parent belongs to that parent under Qt's rules as well. A caller that keeps
// it must release the unique_ptr; holding on would delete it a second time if the parent went
// first.
std::unique_ptr<ModuleCardContent> makeModuleCard(MonitorModule module, QWidget* parent) {
    using namespace Cards;
    switch (module) {
        // Null is a normal answer here, so callers test the result before using it.
        case MonitorModule::health: return nullptr;
        case MonitorModule::cpu: return std::make_unique<CpuCard>(parent);
        case MonitorModule::memory: return std::make_unique<MemoryCard>(parent);
        case MonitorModule::fans: return std::make_unique<FansCard>(parent);
        case MonitorModule::disk: return std::make_unique<DiskCard>(parent);
        case MonitorModule::network: return std::make_unique<NetworkCard>(parent);
        case MonitorModule::gpu: return std::make_unique<GpuCard>(parent);
        case MonitorModule::power: return std::make_unique<PowerCard>(parent);
        case MonitorModule::sensors: return std::make_unique<SensorsCard>(parent);
        case MonitorModule::devices: return std::make_unique<DevicesCard>(parent);
    }
    // Reached only by a value outside the enumerators, as each of them has its own case.
    return nullptr;
}
