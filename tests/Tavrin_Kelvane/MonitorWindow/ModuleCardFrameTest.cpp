// When a module's card shows on its own, over fixture snapshots: the always-shown cards,
// and the ones that need readings (GPU load, a battery, UPS or power draw, fans,
// temperatures, devices); and each module's header links.

#include "Tavrin_Kelvane/SuggestionScene.hpp"

#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"

#include <QToolButton>

#include <gtest/gtest.h>

namespace moduleCardFrameTest {
namespace {

using M = MonitorModule;

// Both the sensor report and the extras stay unset, which differs from a report that is present
// but empty.
VantorSnapshot noSensors() { return {}; }

VantorSnapshot desktopWithWatts() {
    VantorSnapshot s;
    SensorReport sensors;
    sensors.systemWatts = 95;
    // Having a report at all is what brings in the network card: no network rate is set here, yet
    // that card is expected. The watts add the power card.
    s.sensors = sensors;
    return s;
}

VantorSnapshot laptop() {
    VantorSnapshot s;
    SensorReport sensors;
    // A default-made battery is enough, since its presence counts and not its charge. It alone
    // brings the power card here, as no watts are set.
    sensors.battery = SensorReport::Battery{};
    sensors.gpuPercent = 12;
    sensors.temperatures = {{"CPU", 61.0}};
    s.sensors = sensors;
    MonitorExtras extras;
    extras.devices = std::vector<DeviceBattery>(1);
    s.extras = extras;
    return s;
}

VantorSnapshot fansOnly() {
    VantorSnapshot s;
    SensorReport sensors;
    // One fan brings two cards, fans and sensors, even with no temperature reading.
    sensors.fans = {FanInfo{}};
    s.sensors = sensors;
    return s;
}

TEST(ModuleCardFrame, ACardShowsOnItsOwnOnlyWithTheReadingsItDraws) {
    const struct {
        const char* fixture;
        VantorSnapshot snapshot;
        std::vector<MonitorModule> shown;
    } cases[] = {
        {"no sensors", noSensors(), {M::health, M::cpu, M::memory, M::disk}},
        {"desktop with watts", desktopWithWatts(), {M::health, M::cpu, M::memory, M::disk, M::network, M::power}},
        {"laptop", laptop(),
         {M::health, M::cpu, M::memory, M::disk, M::network, M::gpu, M::power, M::sensors, M::devices}},
        {"fans only", fansOnly(), {M::health, M::cpu, M::memory, M::fans, M::disk, M::network, M::sensors}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<MonitorModule> shown;
        // Modules are visited in the order of MonitorModules::all, so the expected lists must
        // follow that order as well as hold the same modules.
        for (MonitorModule module : MonitorModules::all)
            if (ModuleLinks::framedCardShows(module, c.snapshot)) shown.push_back(module);
        EXPECT_EQ(shown, c.shown);
    }

    // A framed card whose readings are missing takes no room.
    SuggestionScene scene;
    QWidget holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    // The holder owns both cards and deletes them. It is declared after the scene, so the cards
    // are gone before the monitor they refer to.
    auto* gpu = new FramedModuleCard(M::gpu, *scene.monitor, &holder);
    auto* health = new FramedModuleCard(M::health, *scene.monitor, &holder);
    // isVisible() is true only when the parent is shown too, so the holder must be shown before
    // the cards can be told apart.
    holder.show();
    gpu->present(noSensors(), scene.monitor->history());
    health->present(noSensors(), scene.monitor->history());
    EXPECT_FALSE(gpu->isVisible());
    EXPECT_TRUE(health->isVisible());
}

TEST(ModuleCardFrame, HeaderLinksByModule) {
    const struct {
        MonitorModule module;
        std::vector<std::string> tooltips;
    } cases[] = {
        {M::cpu, {"Открыть системный монитор"}}, {M::memory, {"Открыть системный монитор"}},
        {M::fans, {"Настройки вентиляторов…"}},   {M::disk, {"Место на диске…"}},
        {M::network, {}},                          {M::health, {}},
    };
    SuggestionScene scene;
    for (const auto& c : cases) {
        // With the third argument empty, the header gets no close button, which is checked below
        // for each module.
        ModuleCardHeader header(c.module, *scene.monitor, {});
        std::vector<std::string> tooltips;
        for (QToolButton* link : header.links()) tooltips.push_back(link->toolTip().toStdString());
        EXPECT_EQ(tooltips, c.tooltips) << MonitorModules::rawValue(c.module);
        EXPECT_FALSE(header.closeButton());
    }
}

}  // namespace
}  // namespace moduleCardFrameTest
