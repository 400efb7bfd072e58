/*
 * The tests take a machine that loses no points, change some of its figures and check the score
 * and deductions that `Health::assess` returns. A deduction holds its points and a reason in
 * English, Russian and, optionally, Hebrew. The first tests try the rules one at a time around
 * their limits, and later ones cover many deductions at once, the wording, figures that are not
 * finite and the stored JSON. They build on `quiet()`, so a value there that starts to cost points
 * breaks most of them.
 */
#include "VantorCore/Readings/Health.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace healthTest {

namespace {

// This is 2 to the power of 30, so the gigabytes in the tests are binary ones.
constexpr double GB = 1073741824.0;

// Holds the arguments of `Health::assess` in one object, so that a case can be a function that
// alters a single field.
struct Inputs {
    SystemMetrics metrics;
    // Costs 5 points a process and at most 15: one gives 5, four give 15 instead of 20. The
    // largest int must also give 15, so the count cannot simply be multiplied by 5 before the cap,
    // as that would overflow.
    int hung = 0;
    std::optional<SensorReport> sensors;
    std::optional<ZombieReport> zombies;
    // The cases only resize this list, so its length alone decides: 5 points an entry and at most
    // 10, which three entries already reach.
    std::vector<LongCPUProcess> longCPU;

    Health assess() const { return Health::assess(metrics, hung, sensors, zombies, longCPU); }
};

// A quiet machine: nothing in it costs a point.
Inputs quiet() {
    Inputs in;
    in.metrics.cpu.usage = 0.3;
    in.metrics.cpu.logicalCores = 8;
    // A load of 2 on 8 cores is far below the limit of 4 for each core, which would be 32 here.
    in.metrics.cpu.loadAverage1m = 2;
    in.metrics.memory.totalBytes = 16ull << 30;
    in.metrics.memory.usedBytes = 8ull << 30;
    in.metrics.memory.pressure = "normal";
    in.metrics.volumes = {{"/", "root", static_cast<std::int64_t>(500 * GB), static_cast<std::int64_t>(200 * GB)}};
    in.metrics.thermalState = "nominal";
    SensorReport s;
    s.uptimeSeconds = 2 * 86400;
    // The battery must exist here because cases write to its health through the pointer-like
    // optional. The same goes for the zombie report below.
    s.battery = SensorReport::Battery{};
    s.battery->healthPercent = 95;
    in.sensors = s;
    in.zombies = ZombieReport{3, {}};
    return in;
}

// Rounds to whole bytes, since 4.9 GB is not a whole number of them, while 5.0 and 30.0 land
// exactly on their limits. It changes the first volume in the list, which is the root one as long
// as nothing was inserted before it.
void setFreeGB(Inputs& in, double gb) { in.metrics.volumes[0].freeBytes = static_cast<std::int64_t>(std::llround(gb * GB)); }

struct Expected {
    int points;
    std::string reason;
};

// One row of the threshold table: a change to a quiet machine and the deductions it must lead to.
struct Case {
    const char* name;
    std::function<void(Inputs&)> change;
    std::vector<Expected> expected;  // in order; empty for none
};

}  // namespace

TEST(Health, QuietMachineScoresFullWithoutDeductions) {
    Health h = quiet().assess();
    EXPECT_EQ(h.score, 100);
    EXPECT_TRUE(h.deductions.empty());
    // The whole text is compared, so the order of the keys and the empty list being written out
    // are both part of the check.
    EXPECT_EQ(Json::toJson(h, Json::Form::store), "{\"deductions\":[],\"score\":100}");
}

// The limits differ in which side they belong to. CPU, load, swap-outs and uptime cost nothing at
// exactly 0.6, 4 per core, 50 a second and 14 days, only above. Free space and battery health cost
// points below their limit, so 5 GB is already in the milder step and 30 GB or 80% is free.
// Zombies cost points from 20 on, with 20 included.
TEST(Health, EachRuleAtAndAroundItsThresholds) {
    // The CPU points fit a straight line from 0 at 60% to 20 at 100%. 0.61 comes to about 0.5 and
    // rounds up to 1, while 0.605 comes to 0.25 and gives no deduction at all. Above 100% the
    // points stop at 20, but the text still shows the real figure.
    const std::vector<Case> cases = {
        {"cpu 0.6 exactly", [](Inputs& in) { in.metrics.cpu.usage = 0.6; }, {}},
        {"cpu 0.61", [](Inputs& in) { in.metrics.cpu.usage = 0.61; }, {{1, "CPU 61%"}}},
        {"cpu 0.605 rounds to nothing", [](Inputs& in) { in.metrics.cpu.usage = 0.605; }, {}},
        {"cpu full", [](Inputs& in) { in.metrics.cpu.usage = 1.0; }, {{20, "CPU 100%"}}},
        {"cpu above full counts as full", [](Inputs& in) { in.metrics.cpu.usage = 1.5; }, {{20, "CPU 150%"}}},
        {"load 32 on 8 cores", [](Inputs& in) { in.metrics.cpu.loadAverage1m = 32.0; }, {}},
        {"load 32.5 on 8 cores", [](Inputs& in) { in.metrics.cpu.loadAverage1m = 32.5; }, {{10, "32 processes waiting"}}},
        {"no cores counts as one",
         [](Inputs& in) {
             // With one core assumed the limit is 4, so 4.5 is over it, and the text cuts the load
             // to a whole 4.
             in.metrics.cpu.logicalCores = 0;
             in.metrics.cpu.loadAverage1m = 4.5;
         },
         {{10, "4 processes waiting"}}},
        {"warning beats the used fraction",
         [](Inputs& in) {
             in.metrics.memory.pressure = "warning";
             // 95% used would cost 5 points by itself. Only the 15 for the pressure may appear, so
             // the two are alternatives and do not add up.
             in.metrics.memory.usedBytes = in.metrics.memory.totalBytes / 100 * 95;
         },
         {{15, "memory short"}}},
        {"critical pressure", [](Inputs& in) { in.metrics.memory.pressure = "critical"; }, {{30, "memory very short"}}},
        {"used fraction 0.95",
         [](Inputs& in) {
             // Small round numbers make the fraction 95/100 without any loss from integer
             // division.
             in.metrics.memory.totalBytes = 100;
             in.metrics.memory.usedBytes = 95;
         },
         {{5, "memory 95% used"}}},
        {"zero total memory counts as one byte",
         [](Inputs& in) {
             // Dividing by the real total would be 0/0. With one byte the fraction is 0/1, so
             // nothing is deducted.
             in.metrics.memory.totalBytes = 0;
             in.metrics.memory.usedBytes = 0;
         },
         {}},
        {"600 swap-outs", [](Inputs& in) { in.metrics.memory.swapOutsPerSecond = 600; }, {{10, "memory written to disk a lot"}}},
        {"500 swap-outs", [](Inputs& in) { in.metrics.memory.swapOutsPerSecond = 500; }, {{5, "memory written to disk"}}},
        {"50 swap-outs", [](Inputs& in) { in.metrics.memory.swapOutsPerSecond = 50; }, {}},
        {"4.9 GB free", [](Inputs& in) { setFreeGB(in, 4.9); }, {{30, "disk almost full"}}},
        {"5 GB free", [](Inputs& in) { setFreeGB(in, 5.0); }, {{20, "disk low"}}},
        {"29.99 GB free", [](Inputs& in) { setFreeGB(in, 29.99); }, {{10, "disk 29 GB free"}}},
        {"30 GB free", [](Inputs& in) { setFreeGB(in, 30.0); }, {}},
        {"no volumes: the free space is unknown, not none", [](Inputs& in) { in.metrics.volumes.clear(); }, {}},
        {"the root volume counts, not the first",
         [](Inputs& in) {
             // The new first volume has no free space and would cost 30 points if position
             // decided.
             in.metrics.volumes.insert(in.metrics.volumes.begin(), SystemMetrics::Volume{"/data", "data", 0, 0});
         },
         {}},
        {"without root the first volume counts",
         [](Inputs& in) {
             // No path is "/" any more, so the choice falls on "/home", which has plenty of room.
             // The full "/data" behind it must not count.
             in.metrics.volumes[0].path = "/home";
             in.metrics.volumes.push_back({"/data", "data", 0, 0});
         },
         {}},
        {"nominal heat", [](Inputs& in) { in.metrics.thermalState = "nominal"; }, {}},
        {"fair heat", [](Inputs& in) { in.metrics.thermalState = "fair"; }, {{5, "warm"}}},
        {"serious heat", [](Inputs& in) { in.metrics.thermalState = "serious"; }, {{15, "hot, throttled"}}},
        {"critical heat", [](Inputs& in) { in.metrics.thermalState = "critical"; }, {{25, "overheating"}}},
        {"one hung", [](Inputs& in) { in.hung = 1; }, {{5, "1 hung processes"}}},
        {"four hung capped", [](Inputs& in) { in.hung = 4; }, {{15, "4 hung processes"}}},
        {"a huge hung count stays capped", [](Inputs& in) { in.hung = std::numeric_limits<int>::max(); },
         {{15, std::to_string(std::numeric_limits<int>::max()) + " hung processes"}}},
        {"one long-CPU process", [](Inputs& in) { in.longCPU.resize(1); }, {{5, "processes busy for minutes: 1"}}},
        {"three long-CPU processes capped", [](Inputs& in) { in.longCPU.resize(3); },
         {{10, "processes busy for minutes: 3"}}},
        {"19 zombies", [](Inputs& in) { in.zombies->count = 19; }, {}},
        {"20 zombies", [](Inputs& in) { in.zombies->count = 20; }, {{5, "20 zombie processes"}}},
        {"no zombie report", [](Inputs& in) { in.zombies.reset(); }, {}},
        {"battery health 79", [](Inputs& in) { in.sensors->battery->healthPercent = 79; }, {{5, "battery health 79%"}}},
        {"battery health 80", [](Inputs& in) { in.sensors->battery->healthPercent = 80; }, {}},
        {"battery health unknown", [](Inputs& in) { in.sensors->battery->healthPercent.reset(); }, {}},
        {"no battery", [](Inputs& in) { in.sensors->battery.reset(); }, {}},
        {"14 days up exactly", [](Inputs& in) { in.sensors->uptimeSeconds = 14 * 86400; }, {}},
        {"15.9 days up", [](Inputs& in) { in.sensors->uptimeSeconds = 15.9 * 86400; },
         {{3, "up 15 days, a restart helps"}}},
        {"no sensors switch battery and uptime off",
         [](Inputs& in) {
             // Both values would cost points, 3 for the uptime and 5 for the battery. They are set
             // before the reset because the optional cannot be written through afterwards.
             in.sensors->uptimeSeconds = 30 * 86400;
             in.sensors->battery->healthPercent = 10;
             in.sensors.reset();
         },
         {}},
    };
    for (const Case& c : cases) {
        // All cases share the checks below, so a failure needs the name to show which one it was.
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps one change from leaking into the next.
        Inputs in = quiet();
        c.change(in);
        Health h = in.assess();
        // This must be an ASSERT, since the loop below indexes both lists with the same counter.
        ASSERT_EQ(h.deductions.size(), c.expected.size());
        int total = 0;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(h.deductions[i].points, c.expected[i].points);
            EXPECT_EQ(h.deductions[i].reason, c.expected[i].reason);
            // Hebrew is optional in the type, yet each rule tried here has to supply it.
            EXPECT_TRUE(h.deductions[i].reasonHe.has_value());
            total += c.expected[i].points;
        }
        // The largest total in the table is 30, so the floor at zero plays no part here.
        EXPECT_EQ(h.score, 100 - total);
    }
}

TEST(Health, WorstCaseScoresZeroWithDeductionsMostFirstInRuleOrder) {
    Inputs in = quiet();
    in.metrics.memory.pressure = "critical";
    setFreeGB(in, 0);
    in.metrics.thermalState = "critical";
    in.hung = 4;
    in.metrics.cpu.usage = 1.0;
    in.metrics.cpu.loadAverage1m = 40;
    Health h = in.assess();
    // The deductions add up to 30 + 30 + 25 + 20 + 15 + 10 = 130, and the score stops at 0 instead
    // of going to -30.
    EXPECT_EQ(h.score, 0);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& d : h.deductions) got.emplace_back(d.points, d.reason);
    // Memory and disk tie at 30 points, and memory must stay ahead. Sorting by points alone would
    // leave that order open, so ties have to keep the order of the rules.
    const std::vector<std::pair<int, std::string>> want = {{30, "memory very short"}, {30, "disk almost full"},
                                                           {25, "overheating"},       {20, "CPU 100%"},
                                                           {15, "4 hung processes"},  {10, "40 processes waiting"}};
    EXPECT_EQ(got, want);
}

TEST(Health, TextsInAllThreeLanguages) {
    struct Texts {
        std::function<void(Inputs&)> change;
        std::string en, ru, he;
    };
    // Counts, gigabytes and days are cut to whole numbers in the texts: a load of 33.9 reads 33
    // and 20.5 GB reads 20. The share of used memory is rounded instead.
    const std::vector<Texts> cases = {
        {[](Inputs& in) { in.metrics.cpu.usage = 0.8; }, "CPU 80%", "процессор 80%", "מעבד 80%"},
        {[](Inputs& in) { in.metrics.cpu.loadAverage1m = 33.9; }, "33 processes waiting", "очередь 33 процессов",
         "תור של 33 תהליכים"},
        {[](Inputs& in) { in.metrics.memory.pressure = "critical"; }, "memory very short",
         "критическая нехватка памяти", "מחסור קריטי בזיכרון"},
        {[](Inputs& in) { in.metrics.memory.pressure = "warning"; }, "memory short", "не хватает памяти", "חסר זיכרון"},
        {[](Inputs& in) {
             in.metrics.memory.totalBytes = 1000;
             in.metrics.memory.usedBytes = 875;  // 87.5 rounds away from zero
         },
         "memory 88% used", "память занята на 88%", "הזיכרון תפוס ב-88%"},
        {[](Inputs& in) { in.metrics.memory.swapOutsPerSecond = 501; }, "memory written to disk a lot",
         "активная запись в своп", "כתיבה רבה להחלפה"},
        {[](Inputs& in) { in.metrics.memory.swapOutsPerSecond = 51; }, "memory written to disk", "запись в своп",
         "כתיבה להחלפה"},
        {[](Inputs& in) { setFreeGB(in, 1); }, "disk almost full", "диск почти заполнен", "הדיסק כמעט מלא"},
        {[](Inputs& in) { setFreeGB(in, 10); }, "disk low", "мало места на диске", "מעט מקום בדיסק"},
        {[](Inputs& in) { setFreeGB(in, 20.5); }, "disk 20 GB free", "на диске 20 ГБ", "בדיסק נותרו 20 ג״ב"},
        {[](Inputs& in) { in.metrics.thermalState = "critical"; }, "overheating", "перегрев", "התחממות יתר"},
        {[](Inputs& in) { in.metrics.thermalState = "serious"; }, "hot, throttled", "горячий, частота снижена",
         "חם, התדר הורד"},
        {[](Inputs& in) { in.metrics.thermalState = "fair"; }, "warm", "тёплый", "חמים"},
        {[](Inputs& in) { in.hung = 2; }, "2 hung processes", "зависших процессов: 2", "תהליכים תקועים: 2"},
        {[](Inputs& in) { in.longCPU.resize(2); }, "processes busy for minutes: 2", "долго грузят процессор: 2",
         "מעמיסים על המעבד זמן רב: 2"},
        {[](Inputs& in) { in.zombies->count = 25; }, "25 zombie processes", "процессов-зомби: 25", "תהליכי זומבי: 25"},
        {[](Inputs& in) { in.sensors->battery->healthPercent = 70; }, "battery health 70%", "батарея изношена: 70%",
         "הסוללה שחוקה: 70%"},
        {[](Inputs& in) { in.sensors->uptimeSeconds = 20 * 86400; }, "up 20 days, a restart helps",
         "без перезагрузки 20 дн.", "ללא הפעלה מחדש 20 ימים"},
    };
    for (const Texts& c : cases) {
        SCOPED_TRACE(c.en);
        Inputs in = quiet();
        c.change(in);
        Health h = in.assess();
        // A second deduction would mean the change touched another rule, and index 0 might then
        // hold the wrong text.
        ASSERT_EQ(h.deductions.size(), 1u);
        EXPECT_EQ(h.deductions[0].reason, c.en);
        EXPECT_EQ(h.deductions[0].reasonRu, c.ru);
        EXPECT_EQ(h.deductions[0].reasonHe, c.he);
    }
}

TEST(Health, FiguresThatAreNotFiniteSwitchTheirRuleOff) {
    // NaN fails any comparison with a limit, but infinity is above all of them and would cost
    // points for CPU, load and uptime. A rule therefore has to test for a finite figure itself,
    // also because such a value cannot be converted to an integer for the text.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Inputs in = quiet();
        in.metrics.cpu.usage = bad;
        in.metrics.cpu.loadAverage1m = bad;
        in.sensors->uptimeSeconds = bad;
        Health h = in.assess();
        EXPECT_EQ(h.score, 100);
        EXPECT_TRUE(h.deductions.empty());
    }
}

TEST(Health, JsonKeysSortedAndAbsentHebrewLeftOut) {
    Health h;
    h.score = 90;
    // The Russian text comes before the Hebrew one here, but in the JSON the sorted keys put
    // `reasonHe` before `reasonRu`.
    h.deductions = {{10, "disk 20 GB free", "на диске 20 ГБ", std::string("בדיסק נותרו 20 ג״ב")}};
    EXPECT_EQ(Json::toJson(h, Json::Form::store),
              "{\"deductions\":[{\"points\":10,\"reason\":\"disk 20 GB free\",\"reasonHe\":\"בדיסק נותרו 20 ג״ב\","
              "\"reasonRu\":\"на диске 20 ГБ\"}],\"score\":90}");
    auto back = Json::fromJson<Health>(*Json::toJson(h, Json::Form::store), Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, h);

    // A missing key reads as no value, and writing it again leaves the key out instead of storing
    // null or an empty text.
    auto noHebrew = Json::fromJson<Health>(
        "{\"deductions\":[{\"points\":5,\"reason\":\"warm\",\"reasonRu\":\"тёплый\"}],\"score\":95}", Json::Form::store);
    ASSERT_TRUE(noHebrew);
    EXPECT_FALSE(noHebrew->deductions[0].reasonHe);
    EXPECT_EQ(Json::toJson(*noHebrew, Json::Form::store),
              "{\"deductions\":[{\"points\":5,\"reason\":\"warm\",\"reasonRu\":\"тёплый\"}],\"score\":95}");
}

}  // namespace healthTest
