/*
 * Feeds hand-built readings to the functions that turn a snapshot into the rows, texts, colours
 * and bar shapes of the monitor cards, and checks the results without creating a widget. Several
 * tests change one object step by step, so a later expectation depends on the assignments above it
 * and steps cannot be reordered freely. Fields left unset matter as much as those that are set: an
 * unknown reading shows up as a missing row, a dash or an incomplete verdict. Label lists are
 * compared whole, which pins the order of the rows and the absence of extra ones.
 */
#include "Tavrin_Kelvane/Fans/FanBars.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/PowerModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsModel.hpp"

#include "TavrinDesign/Appearances.hpp"

#include <gtest/gtest.h>

namespace cardModelsTest {
namespace {

using namespace Cards;

// Keeps the order of the rows, so one comparison checks presence, order and absence together.
std::vector<std::string> labels(const std::vector<RowModel>& rows) {
    std::vector<std::string> out;
    for (const RowModel& row : rows) out.push_back(row.label);
    return out;
}

// Returns a pointer into the caller's vector, or null when no row has the label. With a temporary
// vector the pointer is good only until the end of the full expression, so it must be used at once
// and not stored.
const RowModel* rowOf(const std::vector<RowModel>& rows, const std::string& label) {
    for (const RowModel& row : rows)
        if (row.label == label) return &row;
    return nullptr;
}

TEST(CpuCardModel, RowsFollowWhatIsKnown) {
    VantorSnapshot s;
    // Only load averages are set here, so the other rows stay away. The 15-minute figure is left
    // unset and prints as 0.00, while 2.346 rounds to 2.35.
    s.metrics.cpu.loadAverage1m = 2.346;
    s.metrics.cpu.loadAverage5m = 1.2;
    EXPECT_EQ(labels(cpuDetailRows(s)), (std::vector<std::string>{"Нагрузка 1 / 5 / 15 мин"}));
    EXPECT_EQ(cpuDetailRows(s)[0].value, "2.35 / 1.20 / 0.00");

    // User and system add up to 1.07, so the idle share would be -0.07; the row is expected to
    // stop at 0%.
    s.metrics.cpu.user = 0.62;
    s.metrics.cpu.system = 0.45;
    // The first efficiencyCores entries count as efficiency cores: (0.1 + 0.3) / 2 gives 20%, and
    // the remaining three give (0.8 + 0.6 + 0.4) / 3, or 60%.
    s.metrics.cpu.cores = std::vector<double>{0.1, 0.3, 0.8, 0.6, 0.4};
    s.metrics.cpu.efficiencyCores = 2;
    s.sensors = SensorReport{};
    // A known uptime adds the last row; without a sensor report the row was missing above.
    s.sensors->uptimeSeconds = 3720;
    const std::vector<RowModel> rows = cpuDetailRows(s);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Система", "Программы", "Простой", "Энергоэффективные ядра",
                                                      "Производительные ядра", "Нагрузка 1 / 5 / 15 мин", "Работает"}));
    EXPECT_EQ(rows[2].value, "0%");  // never a negative idle share
    EXPECT_EQ(rows[3].value, "20%");
    EXPECT_EQ(rows[4].value, "60%");
    EXPECT_EQ(rows[0].dot, CardColor::red);
    EXPECT_EQ(rows[3].dot, CardColor::teal);

    for (int efficiency : {0, 5}) {  // one kind of core only: no core-kind rows
        s.metrics.cpu.efficiencyCores = efficiency;
        EXPECT_FALSE(rowOf(cpuDetailRows(s), "Энергоэффективные ядра")) << efficiency;
    }
}

TEST(CpuCardModel, RingsCoresAndTopList) {
    // Ring text drops the fraction instead of rounding it: 120.9 becomes 120°.
    EXPECT_EQ(temperatureRingText(25), "25°");
    EXPECT_EQ(temperatureRingText(120.9), "120°");
    // The ring value is not clamped by the model: 25° lies below the scale and 120° above it.
    // Keeping the drawn arc within 0 to 1 is left to the ring.
    EXPECT_LT(temperatureRingValue(25), 0);
    EXPECT_GT(temperatureRingValue(120), 1);
    // The index counts from 0 over all cores, and the shown number is index + 1 without restarting
    // per kind: index 4 with two efficiency cores is performance core 5, not 3.
    EXPECT_EQ(coreHelp(4, 0.42, 2), "Производительное ядро 5: 42%");
    EXPECT_EQ(coreHelp(0, 0.05, 2), "Энергоэффективное ядро 1: 5%");
    EXPECT_EQ(coresAccessibleValue({0.1, 0.555}), "10%, 56%");

    std::vector<ProcessSample> ps;
    // Processor share rises with i while memory falls from 7 MiB to 1 MiB, so the two lists rank
    // the same processes in opposite directions.
    for (int i = 0; i < 7; ++i) {
        ProcessSample p;
        p.pid = i + 1;
        p.name = "p" + std::to_string(i);
        p.cpuPercent = i;
        p.memoryBytes = static_cast<std::uint64_t>(7 - i) << 20;
        ps.push_back(p);
    }
    // Sharing an app name merges these two into one entry under the first pid, with 30 + 12.5 =
    // 42.5% of processor time. Seven processes thus become six entries: the processor list is cut
    // to five, while the memory list still holds all six.
    ps[0].appName = ps[1].appName = "App";
    ps[0].cpuPercent = 30.0;
    ps[1].cpuPercent = 12.5;
    const auto top = topByCPU(ps);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0].pid, 1);
    EXPECT_EQ(cpuShareText(top[0].cpuPercent), "42.5%");
    EXPECT_EQ(topByMemory(ps).size(), 6u);
    // A list shorter than the limit is returned as it is, without padding.
    EXPECT_EQ(topByCPU({ps[2], ps[3]}).size(), 2u);
}

TEST(MemoryCardModel, PressureShareAndRows) {
    EXPECT_EQ(pressureColor("critical"), CardColor::red);
    EXPECT_EQ(pressureColor("warning"), CardColor::orange);
    EXPECT_EQ(pressureColor("normal"), CardColor::green);
    // An unrecognised pressure word falls back to green, the same as normal.
    EXPECT_EQ(pressureColor("odd"), CardColor::green);
    SystemMetrics::Memory m;
    m.usedBytes = 1;
    EXPECT_EQ(memoryUsedShare(m), 1);  // a total of 0 counts as 1
    // 4 GiB used of 16 GiB is exactly 0.25 in binary floating point, so the plain equality check
    // holds.
    m.totalBytes = 16ull << 30;
    m.usedBytes = 4ull << 30;
    // Sizes are shown in binary units, so 512 << 20 bytes reads as 512 МБ.
    m.swapUsedBytes = 512ull << 20;
    EXPECT_EQ(memoryUsedShare(m), 0.25);
    const auto rows = memoryDetailRows(m);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Программы", "Закреплённая", "Сжатая", "Кэш файлов", "Свободно", "Своп"}));
    EXPECT_EQ(rows[5].value, "512 МБ");
    EXPECT_EQ(rows[3].dot, CardColor::cache);
}

TEST(DiskCardModel, VolumesAndBusyProcesses) {
    const std::int64_t gb = 1'000'000'000;
    const struct {
        std::int64_t total, free;
        const char* percent;
        bool red;
    } cases[] = {{500 * gb, 20 * gb, "96%", true}, {500 * gb, 60 * gb, "88%", false}, {1, 0, "100%", true}};
    for (const auto& c : cases) {
        const VolumeModel v = volumeModel({"/", "Root", c.total, c.free});
        EXPECT_EQ(v.percent, c.percent);
        EXPECT_EQ(v.nearlyFull, c.red);
    }
    // Used space would be -20 GB here; the caption is expected to start with the smallest amount
    // instead of a negative one. Comparing rfind(text, 0) with 0 is a starts-with check.
    EXPECT_EQ(volumeModel({"/", "Root", 100 * gb, 120 * gb}).caption.rfind("< 1 МБ из", 0), 0u);  // more free than total

    std::vector<ProcessSample> ps(8);
    for (int i = 0; i < 8; ++i) ps[i].pid = i;
    ps[0].diskReadPerSec = 1000;                               // below 1 KB/s: left out
    ps[1].diskReadPerSec = 600, ps[1].diskWritePerSec = 424;   // exactly 1024: in
    // The write rates for i = 2 to 7 are 15000, 5000, 10000, 15000, 5000 and 10000. Largest first
    // with ties kept in order, that gives pids 2, 5, 4, 7, 3, 6, and the limit of five cuts the
    // list after pid 3.
    for (int i = 2; i < 8; ++i) ps[i].diskWritePerSec = 5000.0 * (i % 3 + 1);
    const auto busy = busiestOnDisk(ps);
    ASSERT_EQ(busy.size(), 5u);
    EXPECT_EQ(busy[0].pid, 2);
    EXPECT_EQ(busy[1].pid, 5);  // equal sums keep the snapshot's order
    EXPECT_EQ(busy[4].pid, 3);
    ProcessSample q;
    // The short text shows reads and writes together, 2048 + 1024 = 3072 bytes or 3 КБ/с, and the
    // detail text splits them again.
    q.diskReadPerSec = 2048;
    q.diskWritePerSec = 1024;
    EXPECT_EQ(diskRateText(q), "3 КБ/с");
    EXPECT_EQ(diskRateDetail(q), "чтение 2 КБ/с · запись 1 КБ/с");
}

TEST(DiskCardModel, SsdSections) {
    DriveHealth d;
    d.name = "Samsung 990";
    d.availableSpare = 100;
    d.spareThreshold = 10;
    d.powerOnHours = 1200;
    // Totals are divided by 2^40: 5e12 bytes is about 4.55 of those units and is shown as 4.5 ТБ.
    d.bytesWritten = 5e12;
    EXPECT_EQ(ssdSection(d).rows.size(), 6u);  // no temperature, no shutdowns or errors
    // A known temperature adds one row, taking the section from six to seven.
    d.celsius = 41;
    DriveSectionModel ok = ssdSection(d);
    EXPECT_EQ(ok.rows.size(), 7u);
    EXPECT_EQ(ok.title, "Здоровье SSD · Samsung 990");
    EXPECT_EQ(ok.verdict, (VerdictLine{CardColor::green, "Диск в порядке"}));
    EXPECT_FALSE(ok.problem);
    EXPECT_EQ(rowOf(ok.rows, "Записано за всё время")->value, "4.5 ТБ");

    // A spare of 15 is still above the threshold of 10, yet close enough for orange and a stated
    // problem. The non-zero count of unsafe shutdowns adds the eighth row.
    d.availableSpare = 15;  // low spare: worth a look, with the reason
    d.unsafeShutdowns = 3;
    const DriveSectionModel low = ssdSection(d);
    EXPECT_EQ(low.verdict.dot, CardColor::orange);
    EXPECT_TRUE(low.problem);
    EXPECT_EQ(low.rows.size(), 8u);

    // A percentage over 100 makes the answer unusable instead of good or bad, so the verdict turns
    // grey and no problem is claimed. The NaN total keeps its row but shows a dash.
    d.availableSpare = 250;  // implausible: grey, no reason
    d.bytesRead = std::nan("");
    const DriveSectionModel odd = ssdSection(d);
    EXPECT_EQ(odd.verdict, (VerdictLine{CardColor::unknown, "Диск не дал полного ответа"}));
    EXPECT_FALSE(odd.problem);
    EXPECT_EQ(rowOf(odd.rows, "Прочитано за всё время")->value, "—");
}

TEST(DiskCardModel, ExternalDiskSections) {
    const Date now = Clock::now();
    HDDHealth disk;
    disk.name = "Backup";
    disk.passed = true;
    // With the three sector counters known and all 0, they collapse into one bad-sectors row
    // instead of three rows of zeros.
    disk.reallocated = disk.pending = disk.uncorrectable = 0;
    disk.date = now;
    // The current time is passed in together with the reading, so the text does not depend on when
    // the test runs.
    HDDSectionModel m = hddSection(disk, now);
    EXPECT_EQ(m.title, "Здоровье диска · Backup");
    EXPECT_EQ(labels(m.rows), (std::vector<std::string>{"Плохие секторы"}));
    EXPECT_FALSE(m.rows[0].help.empty());
    EXPECT_EQ(m.footer.rfind("SMART через USB-мост · ", 0), 0u);
    // The help names how this build reads the disk: smartctl, never a bridge vendor's own block.
    EXPECT_EQ(m.footerHelp,
              "Kelvane только читает SMART через smartctl: не чаще раза в час, сразу после работы диска и не во время "
              "резервного копирования.");

    disk.pending.reset();  // one unknown, the others 0: no sector row, incomplete answer
    m = hddSection(disk, now);
    EXPECT_TRUE(m.rows.empty());
    EXPECT_EQ(m.verdict.text, "Диск не дал полного ответа");

    // Growth since the earlier reading weighs more than the count itself: 5 to 8 reports a
    // problem, while an unchanged 8 is only worth checking. The expected value wraps the arrow
    // text in U+2066 and U+2069, the Unicode marks that keep it left to right inside other text.
    const struct {
        std::uint64_t reallocated, before;
        const char* value;
        const char* verdict;
    } growth[] = {{8, 5, "\u20665 → 8\u2069", "Диск сообщает о проблеме"}, {8, 8, "8", "Диск стоит проверить"}};
    for (const auto& g : growth) {
        // The unknown-counter case above left pending empty; it has to be 0 again, or the missing
        // value would still influence the verdict.
        disk.pending = 0;
        disk.reallocated = g.reallocated;
        disk.reallocatedBefore = g.before;
        m = hddSection(disk, now);
        EXPECT_EQ(rowOf(m.rows, "Переназначено секторов")->value, g.value);
        EXPECT_EQ(m.verdict.text, g.verdict);
    }

    // Sectors return to zero and the earlier count is cleared, so that the link errors below are
    // judged alone. Three errors with no earlier count leave the disk in order; growth from 1 to 3
    // makes it worth checking.
    disk.reallocated = 0;
    disk.reallocatedBefore.reset();
    disk.crcErrors = 3;
    EXPECT_EQ(rowOf(hddSection(disk, now).rows, "Ошибок связи с мостом")->value, "3");
    EXPECT_EQ(hddSection(disk, now).verdict.text, "Диск в порядке");
    disk.crcErrorsBefore = 1;
    EXPECT_EQ(rowOf(hddSection(disk, now).rows, "Ошибок связи с мостом")->value, "\u20661 → 3\u2069");
    EXPECT_EQ(hddSection(disk, now).verdict.text, "Диск стоит проверить");

    // A failed SMART result comes first in the list and turns the verdict red. Temperature, hours
    // and power cycles were never set on this disk, so their rows must be absent.
    disk.passed = false;
    m = hddSection(disk, now);
    EXPECT_EQ(m.rows[0].label, "Итог SMART");
    EXPECT_EQ(m.rows[0].value, "не пройден");
    EXPECT_EQ(m.verdict.dot, CardColor::red);
    EXPECT_FALSE(rowOf(m.rows, "Температура") || rowOf(m.rows, "Часов работы") || rowOf(m.rows, "Включений"));
}

TEST(NetworkCardModel, LatencyRowsAndBars) {
    // A single answer gives a current value and a mean; the spread needs a second answer to
    // compare with.
    Latency one;
    one.add(23.4, Clock::now());
    EXPECT_EQ(labels(latencyRows(one)), (std::vector<std::string>{"Сейчас", "В среднем"}));
    EXPECT_EQ(latencyRows(one)[0].value, "23 мс");
    Latency l = one;
    // The spread between the two answers is 30 - 23.4 = 6.6 ms, and the unanswered probes after
    // them do not change it. They do replace the current value with the no-answer text and count
    // up to 2 in a row.
    l.add(30, Clock::now());
    l.add(std::nullopt, Clock::now());
    l.add(std::nullopt, Clock::now());
    const auto rows = latencyRows(l);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Сейчас", "В среднем", "Разброс (джиттер)", "Без ответа подряд"}));
    EXPECT_EQ(rows[0].value, "нет ответа");
    EXPECT_EQ(rows[2].value, "6.6 мс");
    EXPECT_EQ(rows[3].value, "2");

    // There are 40 slots filled from the right, so three values take slots 37 to 39 and the last
    // value is at the far end. Heights are shares of a scale that is 50 here, although the largest
    // value is 40: 12 / 50 = 0.24.
    const auto bars = latencyBars({12, 30, 40});
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], (LatencyBar{37, 12.0 / 50, false}));
    EXPECT_EQ(bars[2].slot, 39u);
    // A value above 50 raises the scale to itself: 200 fills the full height and is flagged, and
    // 12 shrinks to 12 / 200 = 0.06.
    const auto raised = latencyBars({12, 200});
    EXPECT_EQ(raised[1], (LatencyBar{39, 1, true}));
    EXPECT_DOUBLE_EQ(raised[0].height, 12.0 / 200);
    EXPECT_TRUE(latencyBars({}).empty());
    // Only a fragment is searched for, so the surrounding wording can change while the addresses
    // named to the user stay checked.
    EXPECT_NE(latencyHelp().find("1.1.1.1 (Cloudflare); если он не отвечает — с 8.8.8.8, 9.9.9.9 или 208.67.222.222"),
              std::string::npos);
    EXPECT_NE(lookUpHelp().find("Спросить api.ipify.org, "), std::string::npos);
}

TEST(NetworkCardModel, ConnectionRows) {
    // The second argument of connectionRows acts as the number of connections: with 1 the row
    // marking the primary connection is left out, and with 2 it is added at the end.
    NetworkConnection wifi;
    wifi.name = "Wi-Fi";
    wifi.primary = true;
    wifi.linkBitsPerSec = 866e6;
    wifi.wifi = NetworkConnection::WiFi{};
    wifi.wifi->standard = "Wi-Fi 6";
    wifi.wifi->rssi = -60;
    wifi.address = "192.168.1.20";
    EXPECT_EQ(labels(connectionRows(wifi, 1)), (std::vector<std::string>{"Скорость связи", "Стандарт", "Сигнал", "Адрес в сети"}));
    EXPECT_EQ(connectionRows(wifi, 1)[1].value, "Wi-Fi 6");  // no band: the standard alone
    wifi.wifi->bandGHz = "5";
    EXPECT_EQ(connectionRows(wifi, 2)[1].value, "Wi-Fi 6, 5 ГГц");
    EXPECT_EQ(connectionRows(wifi, 2)[2].value, "хороший, -60 dBm");
    EXPECT_EQ(connectionRows(wifi, 2).back().label, "Основное");
    // A connection with nothing known yields no rows at all, even with a second connection
    // present.
    EXPECT_TRUE(connectionRows(NetworkConnection{}, 2).empty());
}

TEST(PowerCardModel, BatteryAndUps) {
    SensorReport::Battery b;
    b.percent = 80;
    b.charging = true;
    b.onAC = true;
    // 95 minutes is 1 h 35 min. The same number means time to full while charging and time left
    // otherwise, so the prefix follows the charging flag and not the mains flag.
    b.minutesLeft = 95;
    EXPECT_EQ(batteryState(b), (StateLabel{"Заряжается", "powerplug"}));
    EXPECT_EQ(batteryEstimate(b), "до полной 1 ч 35 мин");
    b.charging = false;
    EXPECT_EQ(batteryState(b), (StateLabel{"От сети", "powerplug"}));
    EXPECT_EQ(batteryEstimate(b), "осталось 1 ч 35 мин");
    b.onAC = false;
    EXPECT_EQ(batteryState(b).text, "От аккумулятора");
    // Zero minutes counts as no estimate, not as an empty battery.
    b.minutesLeft = 0;
    EXPECT_EQ(batteryEstimate(b), std::nullopt);
    // The battery temperature is cut, 31.9 to 31, unlike the sensor rows, which round.
    b.celsius = 31.9;
    b.healthPercent = 91;
    b.adapterWatts = 96;
    EXPECT_EQ(labels(batteryRows(b)), (std::vector<std::string>{"Состояние", "Температура", "Блок питания"}));
    EXPECT_EQ(batteryRows(b)[1].value, "31 °C");

    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Back-UPS";
    ups.onBattery = true;
    // The device name is wrapped in U+2068 and U+2069, so a name in another script cannot reorder
    // the title around it.
    EXPECT_EQ(upsTitle(ups), "ИБП \u2068Back-UPS\u2069");
    EXPECT_EQ(upsState(ups).symbol, "bolt.slash");
    EXPECT_EQ(upsEstimate(ups), std::nullopt);
    ups.minutesLeft = 12;
    EXPECT_EQ(upsEstimate(ups), "примерно 12 мин");
    EXPECT_EQ(wattsNowText(12.34), "12.3 Вт");
}

TEST(SensorsCardModel, TemperaturesAndDevices) {
    SensorReport r;
    r.cpuCelsius = 54.5;
    // The sensors run from 40 to 44 degrees and are listed hottest first after the processor's own
    // row, so s4 comes second. One processor row and five sensors make the six rows shown.
    for (int i = 0; i < 5; ++i) r.temperatures.push_back({"s" + std::to_string(i), 40.0 + i});
    TemperatureRows rows = temperatureRows(r);
    EXPECT_EQ(rows.shown.size(), 6u);
    EXPECT_TRUE(rows.further.empty());
    EXPECT_EQ(rows.shown[0].value, "55 °C");
    EXPECT_EQ(rows.shown[1].label, "s4");
    // A sixth sensor exceeds the five that are shown; the coolest goes to the folded part.
    r.temperatures.push_back({"cool", 20});
    rows = temperatureRows(r);
    ASSERT_EQ(rows.further.size(), 1u);
    EXPECT_EQ(rows.further[0].label, "cool");
    EXPECT_EQ(moreSensorsText(1), "Ещё датчиков: 1");

    DeviceBattery buds;
    // The values sit on the edges of the steps: 15 is low and has the empty symbol, 16 is not low,
    // and 70 still has the three-quarter symbol where 71 below has the full one.
    buds.left = 15;
    buds.right = 16;
    buds.caseLevel = 70;
    const auto levels = deviceLevels(buds);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0], (DeviceLevel{"L", 15, "battery.0percent", true}));
    EXPECT_EQ(levels[1], (DeviceLevel{"R", 16, "battery.25percent", false}));
    EXPECT_EQ(levels[2], (DeviceLevel{"футляр", 70, "battery.75percent", false}));
    DeviceBattery mouse;
    // A device with one battery has a single level and no part label.
    mouse.percent = 71;
    EXPECT_EQ(deviceLevels(mouse)[0], (DeviceLevel{std::nullopt, 71, "battery.100percent", false}));
}

TEST(FanViews, BarsRangeAndPresetTitles) {
    // The expected numbers use English grouping commas, so the default locale is set before any
    // text is made. The words themselves stay Russian.
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    EXPECT_EQ(FanTexts::fanName(FanInfo(0, 0, 0, 0, std::nullopt, false)), "Вентилятор 1");
    const struct {
        double rpm, min, max, value;
    } bars[] = {{2000, 1000, 3000, 0.5}, {500, 1000, 3000, 0}, {4000, 1000, 3000, 1}, {2000, 2000, 2000, 0}};
    for (const auto& b : bars) EXPECT_EQ(FanTexts::barValue(FanInfo(0, b.rpm, b.min, b.max, std::nullopt, false)), b.value);
    // Speeds are cut to whole numbers, 1199.9 to 1,199. An unknown end becomes a dash and leaves
    // the other end readable.
    EXPECT_EQ(FanTexts::rangeText(FanInfo(0, 0, 1199.9, 5779, std::nullopt, false)), "\u20661,199–5,779\u2069 об/мин");
    EXPECT_EQ(FanTexts::rangeText(FanInfo(0, 0, std::nan(""), 5779, std::nullopt, false)), "\u2066—–5,779\u2069 об/мин");
    EXPECT_EQ(FanTexts::title(FanPreset::automatic), "Авто");
    EXPECT_EQ(FanTexts::title(FanPreset::boost), "Усиленный");
    EXPECT_EQ(FanTexts::title(FanPreset::max), "Максимум");
    EXPECT_EQ(FanTexts::title(FanPreset::hot), "При нагреве");
}

}  // namespace
}  // namespace cardModelsTest
