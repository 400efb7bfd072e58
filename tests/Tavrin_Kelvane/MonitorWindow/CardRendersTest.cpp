#include "CardFixtures.hpp"

#include "../QuietMonitor.hpp"
#include "../ViewRender.hpp"

#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"

#include <gtest/gtest.h>

namespace cardRendersTest {
namespace {

using namespace cardFixtures;

struct Render {
    MonitorModule module;
    const char* fixture;  // "" for the plain desktop
    VantorSnapshot (*snapshot)();
};

// Every module card over the fixtures that matter to it, rendered for a look.
TEST(CardRenders, EveryModuleOverItsFixtures) {
    Monitor monitor(quietMonitor());
    const MetricHistory points = history();
    const Render renders[] = {
        {MonitorModule::cpu, "", desktop},
        {MonitorModule::cpu, "hybrid-cpu", hybridCpu},
        {MonitorModule::cpu, "no-sensors", noSensors},
        {MonitorModule::memory, "", desktop},
        {MonitorModule::fans, "", desktop},
        {MonitorModule::disk, "", desktop},
        {MonitorModule::disk, "nvme-low-spare", nvmeLowSpare},
        {MonitorModule::disk, "external-disk-growth", externalDiskWithGrowth},
        {MonitorModule::network, "", desktop},
        {MonitorModule::network, "no-sensors", noSensors},
        {MonitorModule::gpu, "", desktop},
        {MonitorModule::power, "laptop-on-battery", laptopOnBattery},
        {MonitorModule::power, "desktop-on-ups", desktopOnUps},
        {MonitorModule::power, "no-sensors", noSensors},
        {MonitorModule::sensors, "seven-temperatures", sevenTemperatures},
        {MonitorModule::sensors, "no-sensors", noSensors},
        {MonitorModule::devices, "earbuds-with-case", earbudsWithCase},
    };
    for (const Render& r : renders) {
        const VantorSnapshot snapshot = r.snapshot();
        const std::string fixture = *r.fixture ? std::string("-") + r.fixture : "";
        const QString name =
            QString::fromStdString("monitor-card-" + std::string(MonitorModules::rawValue(r.module)) + fixture);
        SCOPED_TRACE(name.toStdString());
        renderView(name, 420, [&](QWidget& frame) {
            ModuleCardContent* card = makeModuleCard(r.module, &frame).release();
            card->present({snapshot, points, monitor, snapshot.metrics.timestamp});
            return card;
        });
    }
    // Four points a second: more points than the chart has pixel columns.
    const MetricHistory dense = history(2400, 0.25);
    const VantorSnapshot snapshot = desktop();
    renderView("monitor-card-cpu-dense-history", 420, [&](QWidget& frame) {
        ModuleCardContent* card = makeModuleCard(MonitorModule::cpu, &frame).release();
        card->present({snapshot, dense, monitor, snapshot.metrics.timestamp});
        return card;
    });
    monitor.willTerminate();
}

}  // namespace
}  // namespace cardRendersTest
