// The system section's rows for one reading: which rows show, their texts and help, the
// network list in its three forms, batteries and UPS, zombies, fans and the fan speed
// texts.

#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/System/SystemRows.hpp"
#include "Tavrin_Kelvane/System/SystemTexts.hpp"

#include "TavrinDesign/Appearances.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace systemRowsTest {
namespace {

// Hand-built readings go straight into the functions that turn a SensorReport into rows, and the
// returned keys, symbols, texts and help are compared as exact values, with no widget involved.
// Every test starts from this small reading, sets the fields it is about and builds the rows
// again. The changes pile up within a test, so an expectation further down depends on the fields
// set above it. The uptime of 3725 s is 1 h 2 min 5 s, and the rows show it without the seconds.
SensorReport bare() {
    SensorReport s;
    s.model = "ThinkPad X1";
    s.chip = "Intel Core i7-1185G7";
    s.uptimeSeconds = 3725;
    return s;
}

// Keeps the order of the rows, so one comparison checks both which rows are there and how they are
// sorted.
std::vector<std::string> keys(const std::vector<SystemRow>& rows) {
    std::vector<std::string> out;
    for (const SystemRow& row : rows) out.push_back(row.key);
    return out;
}

// The result points into the vector passed in. With a temporary, as in find(systemRows(...),
// key)->text, it is valid only until the end of that expression. Null means there is no such row,
// which the zombie test uses to prove absence.
const SystemRow* find(const std::vector<SystemRow>& rows, const std::string& key) {
    for (const SystemRow& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

NetworkConnection link(const std::string& bsd, NetworkConnection::Kind kind, bool primary) {
    NetworkConnection c;
    c.bsdName = bsd;
    c.name = bsd == "wlan0" ? "Wi-Fi" : "Ethernet";
    c.kind = kind;
    c.primary = primary;
    // Rates are shown in units of 1048576 bytes with one decimal. 1.25 lies exactly between two
    // tenths and comes out as 1.2, not 1.3.
    c.inBytesPerSec = 1.25 * 1048576;
    c.outBytesPerSec = 0.1 * 1048576;
    return c;
}

}  // namespace

TEST(SystemRows, ABareReadingShowsTheSummaryNetworkDiskAndUptime) {
    const std::vector<SystemRow> rows = systemRows(bare(), std::nullopt);
    // Temperature, power, battery and UPS have no value in this reading, so they get no row at all
    // rather than an empty one.
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"network", "disk", "uptime"}));
    EXPECT_EQ(rows[0].symbol, "arrow.up.arrow.down");
    EXPECT_EQ(rows[0].text, "Сеть ↓ 0.0 МБ/с ↑ 0.0 МБ/с");
    EXPECT_EQ(rows[1].text, "Диск: чтение 0.0 МБ/с, запись 0.0 МБ/с");
    EXPECT_EQ(rows[2].text, "Работает 1 ч 2 мин · Intel Core i7-1185G7");
    EXPECT_EQ(rows[2].help, "ThinkPad X1");

    SensorReport noChip = bare();
    noChip.chip.clear();
    // The " · " separator goes together with the chip name.
    EXPECT_EQ(systemRows(noChip, std::nullopt)[2].text, "Работает 1 ч 2 мин");
}

TEST(SystemRows, TemperaturesAreCutToWholeDegreesAndShownAsFarAsKnown) {
    SensorReport s = bare();
    // 55.9 must give 55: the fraction is dropped, not rounded.
    s.cpuCelsius = 55.9;
    EXPECT_EQ(find(systemRows(s, std::nullopt), "temperature")->text, "Процессор 55 °C");
    s.cpuMaxCelsius = 71.2;
    s.gpuCelsius = 48.99;
    s.gpuPercent = 12;
    EXPECT_EQ(find(systemRows(s, std::nullopt), "temperature")->text, "Процессор 55 °C (макс. 71 °C) · GPU 48 °C, 12%");
    // Neither NaN nor 1e300 can become a whole number of degrees, so each shows a dash while the
    // rest of the line stays.
    s.cpuMaxCelsius = std::numeric_limits<double>::quiet_NaN();
    s.gpuCelsius = 1e300;
    // The processor's temperature comes from the argument here, not from the 55.9 in the reading.
    // Cutting -0.5 gives 0, without a minus sign.
    EXPECT_EQ(temperatureLineText(s, -0.5), "Процессор 0 °C (макс. — °C) · GPU — °C, 12%");
}

TEST(SystemRows, PowerAndBatteryDependOnTheSource) {
    SensorReport s = bare();
    // Watts, unlike degrees, are rounded: 12.46 becomes 12.5. With no battery in the reading the
    // line names no power source.
    s.systemWatts = 12.46;
    EXPECT_EQ(find(systemRows(s, std::nullopt), "power")->text, "Потребление: 12.5 Вт");
    SensorReport::Battery battery;
    battery.percent = 80;
    battery.minutesLeft = 125;
    battery.healthPercent = 91;
    battery.cycleCount = 312;
    s.battery = battery;
    std::vector<SystemRow> rows = systemRows(s, std::nullopt);
    EXPECT_EQ(find(rows, "power")->text, "Потребление: 12.5 Вт · от батареи");
    // The symbol goes in steps, so 80% is drawn with the 75 one.
    EXPECT_EQ(find(rows, "battery")->symbol, "battery.75");
    EXPECT_EQ(find(rows, "battery")->text, "Батарея 80% · осталось 2 ч 5 мин · состояние 91% · циклов: 312");

    // minutesLeft still holds 125, yet the text now says the battery is charging instead of giving
    // 2 h 5 min.
    s.battery->onAC = true;
    s.battery->charging = true;
    s.battery->adapterWatts = 96;
    rows = systemRows(s, std::nullopt);
    EXPECT_EQ(find(rows, "power")->text, "Потребление: 12.5 Вт · от сети 96 Вт");
    EXPECT_EQ(find(rows, "battery")->symbol, "battery.100.bolt");
    EXPECT_EQ(find(rows, "battery")->text, "Батарея 80% · заряжается · состояние 91% · циклов: 312");
    s.battery->adapterWatts.reset();
    EXPECT_EQ(powerSourceSuffix(s.battery), " · от сети");
}

TEST(SystemRows, AUpsOnItsBatteryIsOrangeAndExplainsTheShutdown) {
    SensorReport s = bare();
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Back-UPS";
    ups.percent = 64;
    ups.onBattery = true;
    s.ups = ups;
    std::vector<SystemRow> rows = systemRows(s, std::nullopt);
    const SystemRow* row = find(rows, "ups");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->warning);
    EXPECT_EQ(row->symbol, "bolt.slash");
    // No shutdown settings are filled in yet, and the help says so instead of staying empty.
    EXPECT_EQ(row->help, "Mac не выключится сам: выключение при разряде ИБП настраивает upsmon из NUT.");
    s.ups->onBattery = false;
    // The first value is the charge in percent and the last the minutes on the UPS. Each one that
    // is set adds its own sentence to the help, and the unset middle one adds none.
    s.ups->shutdown = UPSShutdown{20, std::nullopt, 5};
    rows = systemRows(s, std::nullopt);
    // Looked up again because assigning to rows leaves the old pointer dangling.
    row = find(rows, "ups");
    EXPECT_FALSE(row->warning);
    EXPECT_EQ(row->symbol, "powerplug");
    EXPECT_EQ(row->help, "upsmon выключит Mac при 20 %. upsmon выключит Mac через 5 мин на ИБП.");
}

TEST(SystemRows, TheNetworkRowsFollowTheConnectionList) {
    SensorReport s = bare();
    // A list that is present but empty means no connection. That differs from a list that was
    // never set, which gives the summary row with zero rates in the bare reading.
    s.connections = std::vector<NetworkConnection>{};
    std::vector<SystemRow> rows = systemRows(s, std::nullopt);
    EXPECT_EQ(find(rows, "network")->symbol, "network.slash");
    EXPECT_EQ(find(rows, "network")->text, "Нет сетевого подключения");

    NetworkConnection wired = link("eth0", NetworkConnection::Kind::ethernet, true);
    s.connections = {wired};
    EXPECT_EQ(find(systemRows(s, std::nullopt), "link:eth0")->text, "Ethernet · ↓ 1.2 ↑ 0.1 МБ/с");  // no "основное" alone

    NetworkConnection wifi = link("wlan0", NetworkConnection::Kind::wifi, false);
    wifi.linkBitsPerSec = 866.4e6;
    wifi.wifi = NetworkConnection::WiFi{};
    wifi.wifi->rssi = -60;
    s.connections = {wired, wifi};
    rows = systemRows(s, std::nullopt);
    // With connections listed, one row per link takes the place of the single "network" row. Its
    // key is "link:" plus the bsdName, and the rows keep the order of the list.
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"link:eth0", "link:wlan0", "disk", "uptime"}));
    EXPECT_EQ(rows[0].symbol, "cable.connector");
    EXPECT_EQ(rows[0].text, "Ethernet · ↓ 1.2 ↑ 0.1 МБ/с · основное");
    EXPECT_EQ(rows[0].help, "eth0");
    EXPECT_EQ(rows[1].symbol, "wifi");
    EXPECT_EQ(rows[1].text, "Wi-Fi · 866 Мбит/с · сигнал хороший · ↓ 1.2 ↑ 0.1 МБ/с");
    EXPECT_EQ(rows[1].help, "wlan0 · RSSI -60 dBm");
    wifi.wifi->standard = "Wi-Fi 6";
    wifi.wifi->bandGHz = "5";
    wifi.wifi->noise = -92;
    EXPECT_EQ(connectionText(wifi, false), "Wi-Fi · 866 Мбит/с · Wi-Fi 6, 5 ГГц, сигнал хороший · ↓ 1.2 ↑ 0.1 МБ/с");
    EXPECT_EQ(connectionHelp(wifi), "wlan0 · RSSI -60 dBm, noise -92 dBm");
    // Wi-Fi details that are present but blank add nothing to the text, while the link speed stays
    // because it belongs to the connection itself.
    wifi.wifi = NetworkConnection::WiFi{};
    EXPECT_EQ(connectionText(wifi, false), "Wi-Fi · 866 Мбит/с · ↓ 1.2 ↑ 0.1 МБ/с");

    const std::pair<NetworkConnection::Kind, const char*> symbols[] = {
        {NetworkConnection::Kind::iphone, "iphone"}, {NetworkConnection::Kind::thunderbolt, "bolt.horizontal"},
        {NetworkConnection::Kind::vpn, "lock.shield"}, {NetworkConnection::Kind::other, "network"}};
    for (const auto& [kind, symbol] : symbols) EXPECT_EQ(connectionSymbol(kind), symbol);
}

TEST(SystemRows, ZombiesShowOnlyWhenThereAreSome) {
    ZombieReport zombies;
    // A report with a count of zero is treated like no report: no row.
    EXPECT_FALSE(find(systemRows(bare(), zombies), "zombies"));
    zombies.count = 3;
    EXPECT_EQ(find(systemRows(bare(), zombies), "zombies")->text, "Процессов-зомби: 3");
    // Only the parent with the most zombies is named, here make with 2 of the 3.
    zombies.parents = {{77, "make", 2}, {78, "bash", 1}};
    EXPECT_EQ(find(systemRows(bare(), zombies), "zombies")->text, "Процессов-зомби: 3 · больше всего у make (2)");
}

TEST(SystemRows, FansAreNumberedFromOneAndWithoutThemCoolingIsPassive) {
    SensorReport s = bare();
    std::vector<SystemRow> rows = fanRows(s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Вентилятора нет — пассивное охлаждение");
    // The second argument brings the controls up even when there are no fans.
    EXPECT_FALSE(fanControlsShown(s, false));
    EXPECT_TRUE(fanControlsShown(s, true));

    // The thousands separator follows the default locale, so English is set for the rest of the
    // test to get "1,235".
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    s.hasFans = true;
    // Fan indexes start at 0 and stay so in the keys, but the text counts from 1. 1234.5 rounds up
    // to 1,235.
    s.fans = {FanInfo(0, 1234.5, 1200, 5000, std::nullopt, false), FanInfo(1, 2400, 1200, 5000, std::nullopt, false)};
    rows = fanRows(s);
    EXPECT_EQ(keys(rows), (std::vector<std::string>{"fan:0", "fan:1"}));
    EXPECT_EQ(rows[0].text, "Вентилятор 1: 1,235 об/мин");
    EXPECT_EQ(rows[1].text, "Вентилятор 2: 2,400 об/мин");
    EXPECT_TRUE(fanControlsShown(s, false));
    // Halves round away from zero, so -0.5 gives -1, where the temperature line gives 0.
    EXPECT_EQ(formatRPM(-0.5), "-1 об/мин");
    EXPECT_EQ(formatRPM(std::numeric_limits<double>::quiet_NaN()), "— об/мин");
}

}  // namespace systemRowsTest
