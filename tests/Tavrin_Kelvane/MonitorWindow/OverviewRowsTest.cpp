// The overview rows built from fixture snapshots and traces: which rows there are and in
// what order, their values, scales, lines and consumers, the edge cases of missing or odd
// readings, and the text of an app's CPU share.

#include "Tavrin_Kelvane/MonitorWindow/OverviewRows.hpp"

#include "Platform/Clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace overviewRowsTest {
namespace {

// Hands snapshots built in memory to overviewRows, together with a list of trace samples and a
// FanController, and compares the rows that come back. laptop() starts from bare(), so a test
// takes the fuller or the barer snapshot and changes fields before the call. modulesOf reduces the
// rows to their order, while rowOf picks one row for a closer look. rowOf returns a reference into
// the vector it is given, so that vector has to stay alive as long as the row is read.
constexpr std::int64_t gb = std::int64_t{1} << 30;

// The path and the counts are the same for each app, so only name, CPU share, memory and id can
// make a difference. The share is already in percent: 12.5 reads as "13 %".
AppGroup app(std::string name, double cpu, std::uint64_t memory, std::optional<std::string> id = std::nullopt) {
    return AppGroup(std::move(name), "/opt/x", std::move(id), 1, 1, cpu, memory, ProcessCategory::userApp,
                    std::nullopt, std::nullopt, std::nullopt);
}

// CPU usage is a fraction here, unlike an app's share: 0.425 is shown as 43. Sensors, volumes,
// extras and apps stay unset, which leaves the rows that need none of them.
VantorSnapshot bare() {
    VantorSnapshot s;
    s.metrics.cpu.usage = 0.425;
    s.metrics.memory.totalBytes = 16 * gb;
    // 6.25 GB, a tie at one decimal: the memory row is expected to read 6.2, not 6.3.
    s.metrics.memory.usedBytes = 6 * gb + gb / 4;
    return s;
}

// Adds what the remaining rows need to bare(). Tests take a copy and change it, so the figures
// here are tied to the expected table of the first test.
VantorSnapshot laptop() {
    VantorSnapshot s = bare();
    // The last two figures are total and free space. The disk row shows what is used: 500 - 120 =
    // 380.
    s.metrics.volumes = {{"/boot/efi", "EFI", gb, gb / 2}, {"/", "Система", 500 * gb, 120 * gb}};
    SensorReport sensors;
    sensors.cpuCelsius = 64.5;
    sensors.gpuPercent = 17;
    // Rates are in bytes with steps of 1024, so this one reads as 2.5 МБ/с.
    sensors.networkInBytesPerSec = 2.5 * 1024 * 1024;
    sensors.networkOutBytesPerSec = 10 * 1024;
    SensorReport::Battery battery;
    battery.percent = 81;
    sensors.battery = battery;
    sensors.fans = {FanInfo{}};
    s.sensors = sensors;
    MonitorExtras extras;
    // Two devices without any reading are enough, because the row shows only how many there are.
    extras.devices = std::vector<DeviceBattery>(2);
    s.extras = extras;
    // Our own app leads in both CPU and memory, so it would be named in both rows if it were not
    // left out. Firefox and Code tie on CPU but Code holds more memory, so the two rows must name
    // different programs.
    s.apps = {app("Firefox", 12.5, 3 * gb), app("Tavrin Kelvane", 80, 9 * gb, "tavrin-kelvane"),
              app("Code", 12.5, 4 * gb)};
    return s;
}

std::vector<MonitorModule> modulesOf(const std::vector<OverviewRow>& rows) {
    std::vector<MonitorModule> modules;
    for (const OverviewRow& row : rows) modules.push_back(row.module);
    return modules;
}

// The result points into `rows`. When the rows come straight from a call, copy the row within the
// same statement, as the later tests do.
const OverviewRow& rowOf(const std::vector<OverviewRow>& rows, MonitorModule module) {
    for (const OverviewRow& row : rows)
        if (row.module == module) return row;
    // A missing row ends the test with an exception instead of handing back a reference to
    // nothing.
    throw std::runtime_error("no row");
}

TEST(OverviewRows, ALaptopGetsEveryRowInOrderWithItsFigures) {
    FanController fans;
    const std::vector<OverviewRow> rows = overviewRows(laptop(), {}, fans);
    using M = MonitorModule;
    // Comparing whole vectors checks the order as well as the set: a swapped pair fails too.
    EXPECT_EQ(modulesOf(rows), (std::vector<M>{M::cpu, M::memory, M::sensors, M::gpu, M::disk, M::network, M::power,
                                               M::devices}));
    const struct {
        MonitorModule module;
        const char* title;
        const char* value;
        const char* unit;
        std::optional<std::string> who;
    } expected[] = {
        // Own app left out; of two equal shares the first is named.
        {M::cpu, "Процессор", "43", "%", "Firefox 13 %"},
        {M::memory, "Память", "6.2", "ГБ", "Code 4.0 ГБ"},
        {M::sensors, "Температура", "65", "°C", "вентиляторы: Авто"},
        {M::gpu, "Видео", "17", "%", std::nullopt},
        // The boot volume is the one at "/", not the first.
        {M::disk, "Диск", "380", "ГБ", "свободно 120.0 ГБ"},
        {M::network, "Сеть", "↓ 2.5 МБ/с", "", "↑ 10 КБ/с"},
        {M::power, "Питание", "81", "%", std::nullopt},
        {M::devices, "Устройства", "2", "", std::nullopt},
    };
    for (const auto& e : expected) {
        const OverviewRow& row = rowOf(rows, e.module);
        SCOPED_TRACE(e.title);
        EXPECT_EQ(row.title, e.title);
        EXPECT_EQ(row.value, e.value);
        EXPECT_EQ(row.unit, e.unit);
        EXPECT_EQ(row.who, e.who);
    }
    // The scales are in the unit the row shows, so memory ends at 16 (GB) and not at a count of
    // bytes.
    EXPECT_EQ(rowOf(rows, M::memory).measure->range().upper, 16);
    EXPECT_EQ(rowOf(rows, M::sensors).measure->range().lower, 20);
    EXPECT_EQ(rowOf(rows, M::sensors).measure->range().upper, 105);
    EXPECT_EQ(rowOf(rows, M::disk).measure->range().upper, 500);
    EXPECT_FALSE(rowOf(rows, M::network).measure);
    EXPECT_FALSE(rowOf(rows, M::devices).measure);
}

TEST(OverviewRows, WithoutSensorsAndVolumesOnlyProcessorAndMemory) {
    FanController fans;
    const std::vector<OverviewRow> rows = overviewRows(bare(), {}, fans);
    EXPECT_EQ(modulesOf(rows), (std::vector<MonitorModule>{MonitorModule::cpu, MonitorModule::memory}));
    // No apps but our own: nobody named.
    VantorSnapshot own = bare();
    // The id differs from the one in laptop(); the app has to be left out under both.
    own.apps = {app("Tavrin Kelvane", 3, gb, "com.plorva.TavrinVantor")};
    for (const OverviewRow& row : overviewRows(own, {}, fans)) EXPECT_FALSE(row.who) << row.title;
}

// The power row: watts before a UPS, a UPS before the battery, none without any of them.
TEST(OverviewRows, PowerTakesWattsThenUPSThenBattery) {
    FanController fans;
    // The UPS and the battery hold different percentages, 64 and 30, so the value alone tells
    // which source was used.
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.percent = 64;
    SensorReport::Battery battery;
    battery.percent = 30;
    const struct {
        const char* name;
        std::optional<double> watts;
        bool ups;
        bool battery;
        std::optional<std::string> value;
        const char* unit;
        bool measure;
    } cases[] = {
        {"watts with both", 41.5, true, true, "42", "Вт", false},
        {"ups and battery", std::nullopt, true, true, "64", "%", true},
        {"battery alone", std::nullopt, false, true, "30", "%", true},
        {"none", std::nullopt, false, false, std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VantorSnapshot s = bare();
        SensorReport sensors;
        sensors.systemWatts = c.watts;
        if (c.ups) sensors.ups = ups;
        if (c.battery) sensors.battery = battery;
        // The report is set in each case, so "none" means a report without power readings, not a
        // snapshot without sensors.
        s.sensors = sensors;
        const std::vector<OverviewRow> rows = overviewRows(s, {}, fans);
        // Searched by hand because a missing row is a valid outcome here, and rowOf would throw.
        const auto found = std::find_if(rows.begin(), rows.end(), [](const OverviewRow& r) { return r.module == MonitorModule::power; });
        if (!c.value) {
            EXPECT_EQ(found, rows.end());
            // `found` is the end iterator in this case and must not be read below.
            continue;
        }
        ASSERT_NE(found, rows.end());
        EXPECT_EQ(found->value, *c.value);
        EXPECT_EQ(found->unit, c.unit);
        // Watts come without a scale; the two percentages have one.
        EXPECT_EQ(found->measure.has_value(), c.measure);
    }
}

// Each odd figure must still give a row, with its marker held inside the scale.
TEST(OverviewRows, OddReadingsShowADashAndKeepTheScaleInRange) {
    FanController fans;
    VantorSnapshot s = bare();
    s.metrics.cpu.usage = std::numeric_limits<double>::quiet_NaN();
    s.metrics.memory.totalBytes = 0;
    s.metrics.memory.usedBytes = 0;
    s.metrics.volumes = {{"/", "Система", 100 * gb, 150 * gb}};  // more free than total
    SensorReport sensors;
    sensors.cpuCelsius = std::numeric_limits<double>::infinity();
    s.sensors = sensors;
    s.apps = {app("Odd", std::numeric_limits<double>::quiet_NaN(), gb)};
    const std::vector<OverviewRow> rows = overviewRows(s, {}, fans);

    const OverviewRow& cpu = rowOf(rows, MonitorModule::cpu);
    EXPECT_EQ(cpu.value, "—");
    // A reading that is no number rests at the bottom of its own scale: 0 here, 20 for the
    // temperature below.
    EXPECT_EQ(cpu.measure->value(), 0);
    EXPECT_EQ(cpu.who, "Odd — %");
    EXPECT_EQ(rowOf(rows, MonitorModule::memory).measure->range().upper, 1);  // no total: a range of 0 to 1
    const OverviewRow& heat = rowOf(rows, MonitorModule::sensors);
    EXPECT_EQ(heat.value, "—");
    EXPECT_EQ(heat.measure->value(), 20);
    EXPECT_FALSE(heat.who);  // no fans
    const OverviewRow& disk = rowOf(rows, MonitorModule::disk);
    // 100 GB in total less 150 GB free would be -50 GB used; the row stops at 0.
    EXPECT_EQ(disk.value, "0");
    EXPECT_EQ(disk.measure->value(), 0);

    // No CPU temperature: a dash with no unit and no scale.
    s.sensors->cpuCelsius.reset();
    // A copy, since the vector returned by the call is gone after this statement.
    const OverviewRow none = rowOf(overviewRows(s, {}, fans), MonitorModule::sensors);
    EXPECT_EQ(none.value, "—");
    EXPECT_EQ(none.unit, "");
    EXPECT_FALSE(none.measure);
}

TEST(OverviewRows, LinesFollowTheTraceWithGapsWhereASampleHasNoFigure) {
    FanController fans;
    const Date t0 = Clock::fromSecondsSince1970(1'800'000'000);
    // After the date come the CPU, the memory, the temperature in °C, the graphics and the disk;
    // all but the temperature are fractions. 62.5 °C gives (62.5 - 20) / 85 = 0.5.
    LoadTrace::Sample first{t0, 0.25f, 0.5f, 62.5f, 0.1f, 0.75f};
    LoadTrace::Sample second{t0 + std::chrono::seconds(30), 0.5f, 0.5f, std::nullopt, std::nullopt, std::nullopt};
    LoadTrace::Sample third{t0 + std::chrono::seconds(60), 1.0f, 0.5f, 130.0f, 0.2f, 0.75f};
    VantorSnapshot s = laptop();
    s.sensors->cpuCelsius = 71.0;  // the line comes from the samples, not from this reading
    const std::vector<OverviewRow> rows = overviewRows(s, {first, second, third}, fans);

    const auto values = [&](MonitorModule module) {
        std::vector<std::optional<double>> v;
        for (const auto& p : rowOf(rows, module).line) v.push_back(p.value);
        return v;
    };
    using V = std::vector<std::optional<double>>;
    EXPECT_EQ(values(MonitorModule::cpu), (V{0.25, 0.5, 1.0}));
    // 20 °C is the bottom and 105 °C the top; 130 °C stays above it.
    EXPECT_EQ(values(MonitorModule::sensors), (V{0.5, std::nullopt, (130.0 - 20) / 85}));
    // The samples hold floats, so the expected figures are floats widened to double; a plain 0.1
    // would not be equal.
    EXPECT_EQ(values(MonitorModule::gpu), (V{0.1f, std::nullopt, 0.2f}));
    EXPECT_EQ(values(MonitorModule::disk), (V{0.75, std::nullopt, 0.75}));
    // A sample without a figure keeps its point and its date, so points and samples share the same
    // index.
    EXPECT_EQ(rowOf(rows, MonitorModule::cpu).line[1].date, second.date);
    EXPECT_TRUE(rowOf(rows, MonitorModule::network).line.empty());

    // Without a trace no row draws a line, even where it has a current reading.
    for (const OverviewRow& row : overviewRows(s, {}, fans)) EXPECT_TRUE(row.line.empty()) << row.title;

    // A temperature row that shows a dash (no reading now, or an odd one) draws no line,
    // whatever the trace held.
    for (const std::optional<double> reading : {std::optional<double>(), std::optional<double>(std::nan(""))}) {
        s.sensors->cpuCelsius = reading;
        const OverviewRow heat = rowOf(overviewRows(s, {first, second, third}, fans), MonitorModule::sensors);
        EXPECT_EQ(heat.value, "—");
        EXPECT_TRUE(heat.line.empty());
    }
}

// 12.5 is the telling case, as rounding halves to even would give 12. Shares can pass 100 and are
// not capped.
TEST(OverviewRows, AppShareRoundsHalvesAwayFromZero) {
    const struct {
        double cpu;
        const char* text;
    } cases[] = {{12.4, "Web 12 %"}, {12.5, "Web 13 %"}, {143.5, "Web 144 %"}, {0, "Web 0 %"}};
    for (const auto& c : cases) EXPECT_EQ(appShareText(app("Web", c.cpu, 0)), c.text) << c.cpu;
}

}  // namespace
}  // namespace overviewRowsTest
