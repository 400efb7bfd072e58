// The system section on screen: nothing without a reading, rows refilled in place by
// reading, link and fan, the fan controls only with fans or the helper debug setting,
// and its render: build/tests/renders/system-section-<light|dark>.png.

#include "SuggestionScene.hpp"
#include "ViewRender.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/System/IconRow.hpp"
#include "Tavrin_Kelvane/System/SystemSection.hpp"

#include <gtest/gtest.h>

namespace systemSectionTest {
namespace {

// A full reading is handed to a SystemSection and the texts of its row widgets are compared, first
// when they are filled, then after parts of the reading go away. Most tests call setReadings
// themselves, while one lets a Monitor deliver the reading to see when the section listens. The
// fan controller or the scene is declared before the section built on it, so it is destroyed after
// it. The figures here are chosen to show rounding: 58.7 °C is cut to 58, 14.26 W becomes 14.3,
// 866.7 Mbit/s becomes 867, and an uptime of 3 days, 4 hours and 2 minutes loses its minutes.
SensorReport reading() {
    SensorReport s;
    s.model = "ThinkPad X1 Carbon Gen 9";
    s.chip = "11th Gen Intel Core i7-1185G7";
    s.uptimeSeconds = 3 * 86400 + 4 * 3600 + 120;
    s.cpuCelsius = 58.7;
    s.cpuMaxCelsius = 71.2;
    s.systemWatts = 14.26;
    SensorReport::Battery battery;
    battery.percent = 76;
    battery.charging = true;
    battery.onAC = true;
    battery.healthPercent = 91;
    battery.cycleCount = 312;
    battery.adapterWatts = 65;
    s.battery = battery;
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Back-UPS 700";
    ups.percent = 64;
    ups.onBattery = true;
    ups.minutesLeft = 18;
    s.ups = ups;
    NetworkConnection wifi;
    wifi.bsdName = "wlan0";
    wifi.name = "Wi-Fi";
    wifi.kind = NetworkConnection::Kind::wifi;
    wifi.primary = true;
    wifi.linkBitsPerSec = 866.7e6;
    wifi.inBytesPerSec = 2.4 * 1048576;
    wifi.outBytesPerSec = 0.3 * 1048576;
    wifi.wifi = NetworkConnection::WiFi{};
    wifi.wifi->rssi = -58;
    NetworkConnection vpn;
    vpn.bsdName = "wg0";
    vpn.name = "WireGuard";
    vpn.kind = NetworkConnection::Kind::vpn;
    s.connections = std::vector<NetworkConnection>{wifi, vpn};
    s.diskReadBytesPerSec = 12.5 * 1048576;
    s.diskWriteBytesPerSec = 3.1 * 1048576;
    s.hasFans = true;
    s.fans = {FanInfo(0, 2410, 1200, 5200, std::nullopt, false)};
    return s;
}

ZombieReport zombies() { return ZombieReport{2, {{811, "make", 2}}}; }

// Follows the order of rows(), so the comparison also fixes the order on screen.
QStringList texts(const SystemSection& section) {
    QStringList out;
    for (IconRow* row : section.rows()) out << row->text();
    return out;
}

}  // namespace

TEST(SystemSection, ShowsNothingBeforeTheFirstReadingThenEveryRowInOrder) {
    FanController fans;
    SystemSection section(fans, {});
    EXPECT_TRUE(section.rows().empty());
    EXPECT_FALSE(section.fanControls());

    section.setReadings(reading(), zombies());
    // The UPS name sits between the Unicode isolate marks U+2068 and U+2069, which keep a name in
    // another script from reordering the line around it. The no-break spaces hold the 18 and its
    // unit together. The Wi-Fi row is marked as the main one because a second link is listed.
    EXPECT_EQ(texts(section),
              (QStringList{"Процессор 58 °C (макс. 71 °C)", "Потребление: 14.3 Вт · от сети 65 Вт",
                           "Батарея 76% · заряжается · состояние 91% · циклов: 312",
                           "ИБП \u2068Back-UPS 700\u2069 · 64% · от аккумулятора ИБП · примерно\u00a018\u00a0мин",
                           "Wi-Fi · 867 Мбит/с · сигнал хороший · ↓ 2.4 ↑ 0.3 МБ/с · основное",
                           "WireGuard · ↓ 0.0 ↑ 0.0 МБ/с", "Диск: чтение 12.5 МБ/с, запись 3.1 МБ/с",
                           "Процессов-зомби: 2 · больше всего у make (2)",
                           "Работает 3 д 4 ч · 11th Gen Intel Core i7-1185G7", "Вентилятор 1: 2,410 об/мин"}));
    ASSERT_TRUE(section.fanControls());
    EXPECT_EQ(section.fanControls()->helperLine()->text().toStdString(), "Чтобы управлять вентиляторами, нужен помощник Kelvane. Он не отвечает.");
}

TEST(SystemSection, RowsAreRefilledInPlaceAndGoWithTheirReading) {
    FanController fans;
    SystemSection section(fans, {});
    section.setReadings(reading(), zombies());
    // The widgets are remembered so that the second reading can be checked by address: equal texts
    // alone would not show that the same row was kept.
    IconRow* wifi = section.row("link:wlan0");
    IconRow* disk = section.row("disk");
    ASSERT_TRUE(wifi && disk);

    SensorReport next = reading();
    next.connections->erase(next.connections->begin() + 1);  // the VPN went
    next.diskReadBytesPerSec = 0;
    // The zombie report is present but counts none, which must remove the row just as the missing
    // VPN removes its own.
    section.setReadings(next, ZombieReport{});
    EXPECT_EQ(section.row("link:wlan0"), wifi);
    EXPECT_EQ(section.row("disk"), disk);
    EXPECT_EQ(disk->text(), "Диск: чтение 0.0 МБ/с, запись 3.1 МБ/с");
    EXPECT_EQ(wifi->text(), "Wi-Fi · 867 Мбит/с · сигнал хороший · ↓ 2.4 ↑ 0.3 МБ/с");  // alone: not "основное"
    EXPECT_FALSE(section.row("link:wg0"));
    EXPECT_FALSE(section.row("zombies"));

    // Losing the reading empties the section completely, fan controls included, as before the
    // first one.
    section.setReadings(std::nullopt, std::nullopt);
    EXPECT_TRUE(section.rows().empty());
    EXPECT_FALSE(section.fanControls());
}

TEST(SystemSection, WithoutFansTheControlsShowOnlyWithTheHelperDebugSetting) {
    FanController fans;
    SystemSection section(fans, {});
    SensorReport passive = reading();
    // The flag and the list are cleared together so that the reading does not contradict itself.
    passive.hasFans = false;
    passive.fans.clear();
    section.setReadings(passive, std::nullopt);
    EXPECT_EQ(section.rows().back()->text(), "Вентилятора нет — пассивное охлаждение");
    EXPECT_FALSE(section.fanControls());

    UserDefaults::open("com.plorva.TavrinVantor")->set("FanHelperDebug", true);
    // The same reading is given again after the setting changes: the section has to pick up the
    // setting even though the figures are the same.
    section.setReadings(passive, std::nullopt);
    EXPECT_TRUE(section.fanControls());

    // The two flags choose the parts: the first the system rows, the second the fans. Only the fan
    // row is left of the full reading.
    SystemSection fansOnly(fans, {false, true});
    fansOnly.setReadings(reading(), zombies());
    ASSERT_EQ(fansOnly.rows().size(), 1u);
    EXPECT_EQ(fansOnly.rows()[0]->text(), "Вентилятор 1: 2,410 об/мин");
}

TEST(SystemSection, FollowsTheMonitorOnlyWhileVisible) {
    SuggestionScene scene;
    VantorSnapshot snapshot;
    snapshot.sensors = reading();
    scene.setSample(snapshot);
    SystemSection section(*scene.monitor, {});
    // Lets show() make the section visible to Qt without putting a window on the screen.
    section.setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_TRUE(section.rows().empty());  // the monitor's first sample had no reading
    // pass() returns only after the sampling has ended and the queued redraws have run, so the
    // empty section below is not merely late.
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(section.rows().empty());  // hidden: no work
    section.show();
    // No events are pumped after show(), so the rows have to be filled during that call, from the
    // sample the monitor already holds.
    EXPECT_FALSE(section.rows().empty());  // caught up when shown
}

TEST(SystemSection, Renders) {
    FanController fans;
    renderView("system-section", 340, [&](QWidget& frame) {
        // The frame is the Qt parent and deletes the section. The fan controller lives outside the
        // lambda because the section is still used after it returns.
        auto* section = new SystemSection(fans, {true, false}, &frame);
        section->setReadings(reading(), zombies());
        return section;
    });
}

}  // namespace systemSectionTest
