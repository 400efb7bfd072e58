/*
 * Runs Advisor::assess against its load rules and compares the level and the reason texts, which
 * come as four parallel lists. Each case starts from the same calm machine, changes a few figures
 * or names hung processes, and states what should follow; check() does the comparing. Many cases
 * sit exactly on a limit to settle which side it belongs to. The last test sets off several rules
 * at once to fix the order of the reasons.
 */
#include "VantorCore/Advisor/Advisor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace loadRulesTest {
namespace {

constexpr std::uint64_t GiB = 1ULL << 30;

// A quiet 8-core machine: 20% CPU, half its memory used, nothing swapped, cool, a low
// load, 100 GB free on "/".
SystemMetrics quiet() {
    SystemMetrics m;
    m.cpu.usage = 0.2;
    m.cpu.logicalCores = 8;
    m.cpu.performanceCores = 8;
    m.cpu.loadAverage1m = 2;
    // 80% of 8 cores, in step with the 20% usage above.
    m.cpu.freeCores = 6.4;
    m.memory.totalBytes = 16 * GiB;
    m.memory.usedBytes = 8 * GiB;
    m.memory.availableBytes = 8 * GiB;
    m.memory.pressure = "normal";
    m.thermalState = "nominal";
    m.volumes = {{"/", "root", static_cast<std::int64_t>(500 * GiB), static_cast<std::int64_t>(100 * GiB)}};
    return m;
}

using Texts = std::array<std::string, 4>;  // reasons, reasonsEn, reasonsRu, reasonsHe

// `change` edits the quiet metrics and may be null, `hung` goes to assess as it stands, and
// `reasons` holds the expected texts in the order they must appear. The name is printed when a
// check fails.
struct Case {
    const char* name;
    std::function<void(SystemMetrics&)> change;
    std::vector<std::string> hung;
    LoadLevel level;
    std::vector<Texts> reasons;
};

// Sets the free space of the first volume, so the list must not be empty. A gigabyte is 2^30 bytes
// here, and a fraction of a byte is cut off.
void setBootFree(SystemMetrics& m, double gigabytes) {
    m.volumes.front().freeBytes = static_cast<std::int64_t>(gigabytes * static_cast<double>(GiB));
}

// Passes no apps and a default configuration, so a reason can stem only from the metrics or the
// hung names.
void check(const Case& c) {
    SystemMetrics m = quiet();
    // Calling an empty std::function throws, so rows with a null change skip it.
    if (c.change) c.change(m);
    Assessment a = Advisor::assess(m, {}, {}, c.hung, VantorConfig{}, 2, 0);
    EXPECT_EQ(a.level, c.level) << c.name;
    // Guards the two dereferences below. A failing ASSERT leaves only this function, so the
    // caller's loop still goes on to its remaining cases.
    ASSERT_TRUE(a.reasonsEn && a.reasonsHe) << c.name;
    std::vector<std::string> lists[4];
    for (const Texts& t : c.reasons) {
        // Turns the rows, one per reason with four texts, into one list per kind of text, which is
        // how the assessment holds them.
        for (int i = 0; i < 4; ++i) lists[i].push_back(t[i]);
    }
    EXPECT_EQ(a.reasons, lists[0]) << c.name;
    EXPECT_EQ(*a.reasonsEn, lists[1]) << c.name;
    EXPECT_EQ(a.reasonsRu, lists[2]) << c.name;
    EXPECT_EQ(*a.reasonsHe, lists[3]) << c.name;
}

const Texts r2At95{"CPU 95% used", "CPU 95%", "процессор 95%", "מעבד 95%"};

}  // namespace

// Usage limits are strict: exactly 0.6 stays ok, and exactly 0.95 does not count as saturated.
// Saturation also needs a high load: 97% with a load of 24 on 8 cores is critical, but with a load
// of 12 it is only overloaded. Percentages round ties away from zero, so 62.5 becomes 63.
TEST(LoadRules, CpuAndRunQueue) {
    // The run queue has a rule of its own, which fires above four times the cores: 32 on 8 cores
    // is still ok, 40.7 is not. The load is cut to 40 in these texts, while the saturated text
    // keeps one decimal.
    const std::vector<Case> cases = {
        {"quiet", nullptr, {}, LoadLevel::ok, {}},
        {"saturated",
         [](SystemMetrics& m) { m.cpu.usage = 0.97, m.cpu.loadAverage1m = 24; },
         {},
         LoadLevel::critical,
         {{"CPU saturated: 97% used, load 24.0 on 8 cores", "CPU full: 97%", "процессор забит: 97%",
           "המעבד עמוס לגמרי: 97%"}}},
        {"exactly 0.95 with load 5×C",
         [](SystemMetrics& m) { m.cpu.usage = 0.95, m.cpu.loadAverage1m = 40.7; },
         {},
         LoadLevel::overloaded,
         {r2At95,
          {"load average 40 on 8 cores: many processes waiting (often hung I/O)", "40 processes waiting for 8 cores",
           "очередь 40 процессов на 8 ядер", "תור של 40 תהליכים על 8 ליבות"}}},
        {"high usage, modest load",
         [](SystemMetrics& m) { m.cpu.usage = 0.97, m.cpu.loadAverage1m = 12; },
         {},
         LoadLevel::overloaded,
         {{"CPU 97% used", "CPU 97%", "процессор 97%", "מעבד 97%"}}},
        {"busy CPU, halves round away",
         [](SystemMetrics& m) { m.cpu.usage = 0.625; },
         {},
         LoadLevel::busy,
         {{"CPU 63% used", "CPU 63%", "процессор 63%", "מעבד 63%"}}},
        {"exactly 0.6", [](SystemMetrics& m) { m.cpu.usage = 0.6; }, {}, LoadLevel::ok, {}},
        {"load exactly 4×C", [](SystemMetrics& m) { m.cpu.loadAverage1m = 32; }, {}, LoadLevel::ok, {}},
    };
    for (const Case& c : cases) check(c);
}

// The swap limits are strict as well: 50 pages/s is ok, 500 is busy and 500.5 is overloaded,
// though both of the latter print as 500 because the figure is cut. Thermal states must match to
// the letter, so "Fair" and "unknown" set off nothing.
TEST(LoadRules, MemorySwapAndHeat) {
    // In the first row 15.2 of 16 GiB is 95% used, yet only the pressure is reported, so one
    // shortage does not show up twice. With a total of 0 the share is 0/1, which avoids dividing
    // by zero.
    const std::vector<Case> cases = {
        {"pressure critical hides the used share",
         [](SystemMetrics& m) { m.memory.pressure = "critical", m.memory.usedBytes = 15.2 * GiB; },
         {},
         LoadLevel::critical,
         {{"memory pressure critical", "memory very short", "критическая нехватка памяти", "מחסור קריטי בזיכרון"}}},
        {"pressure warning",
         [](SystemMetrics& m) { m.memory.pressure = "warning"; },
         {},
         LoadLevel::overloaded,
         {{"memory pressure warning", "memory short", "не хватает памяти", "חסר זיכרון"}}},
        {"86% used",
         [](SystemMetrics& m) {
             // A total of 100 GiB makes the share an even 86%. The available amount has to change
             // along with it, because the text quotes it.
             m.memory.totalBytes = 100 * GiB, m.memory.usedBytes = 86 * GiB, m.memory.availableBytes = 14 * GiB;
         },
         {},
         LoadLevel::busy,
         {{"memory 86% used, 14.0 GB available", "memory 86% used", "память занята на 86%", "הזיכרון תפוס ב-86%"}}},
        {"no total memory counts as 1 byte",
         [](SystemMetrics& m) { m.memory.totalBytes = 0, m.memory.usedBytes = 0; },
         {},
         LoadLevel::ok,
         {}},
        {"swap exactly 500",
         [](SystemMetrics& m) { m.memory.swapOutsPerSecond = 500; },
         {},
         LoadLevel::busy,
         {{"swapping (500 pages/s)", "memory written to disk", "запись в своп", "כתיבה להחלפה"}}},
        {"swap 500.5",
         [](SystemMetrics& m) { m.memory.swapOutsPerSecond = 500.5; },
         {},
         LoadLevel::overloaded,
         {{"swapping heavily (500 pages/s)", "memory written to disk a lot", "активная запись в своп",
           "כתיבה רבה להחלפה"}}},
        {"swap exactly 50", [](SystemMetrics& m) { m.memory.swapOutsPerSecond = 50; }, {}, LoadLevel::ok, {}},
        {"thermal critical",
         [](SystemMetrics& m) { m.thermalState = "critical"; },
         {},
         LoadLevel::critical,
         {{"thermal state critical, CPU is throttled", "overheating, CPU slowed a lot",
           "перегрев, частота сильно снижена", "התחממות יתר, התדר הורד מאוד"}}},
        {"thermal serious",
         [](SystemMetrics& m) { m.thermalState = "serious"; },
         {},
         LoadLevel::overloaded,
         {{"thermal state serious, CPU is throttled", "hot, CPU slowed", "горячий, частота снижена", "חם, התדר הורד"}}},
        {"thermal fair",
         [](SystemMetrics& m) { m.thermalState = "fair"; },
         {},
         LoadLevel::busy,
         {{"thermal state fair", "warm", "тёплый", "חמים"}}},
        {"thermal unknown", [](SystemMetrics& m) { m.thermalState = "unknown"; }, {}, LoadLevel::ok, {}},
        {"thermal Fair", [](SystemMetrics& m) { m.thermalState = "Fair"; }, {}, LoadLevel::ok, {}},
    };
    for (const Case& c : cases) check(c);
}

// Two hung processes are tolerated, three are not. A simdiskimaged among them adds the simulator
// remark to the texts but leaves the level as it is.
TEST(LoadRules, HungProcessesAndBootDisk) {
    // Free space is compared before it is rounded: 29.99 GB is below the limit of 30 and fires,
    // although the first text then reads 30.0. The other three texts cut to whole gigabytes,
    // giving 29, and 10.46 likewise becomes 10.5 in the first and 10 in the rest.
    const std::vector<Case> cases = {
        {"two hung, one a simulator", nullptr, {"launchd_sim", "mdworker"}, LoadLevel::ok, {}},
        {"three hung with the simulator's disk images",
         nullptr,
         {"mount_nfs", "simdiskimaged", "git"},
         LoadLevel::overloaded,
         {{"3 processes hung in the kernel (iOS Simulator)", "3 processes hung (iOS Simulator)",
           "3 процессов зависли (iOS Simulator)", "3 תהליכים תקועים (iOS Simulator)"}}},
        {"three hung, no simulator",
         nullptr,
         {"a", "b", "c"},
         LoadLevel::overloaded,
         {{"3 processes hung in the kernel", "3 processes hung", "3 процессов зависли", "3 תהליכים תקועים"}}},
        {"29.99 GB free",
         [](SystemMetrics& m) { setBootFree(m, 29.99); },
         {},
         LoadLevel::busy,
         {{"boot disk 30.0 GB free", "29 GB free on disk", "на диске 29 ГБ", "בדיסק נותרו 29 ג״ב"}}},
        {"30 GB free", [](SystemMetrics& m) { setBootFree(m, 30); }, {}, LoadLevel::ok, {}},
        {"10 GB free",
         [](SystemMetrics& m) { setBootFree(m, 10.46); },
         {},
         LoadLevel::overloaded,
         {{"boot disk low: 10.5 GB free", "little disk space: 10 GB", "мало места на диске: 10 ГБ",
           "מעט מקום בדיסק: 10 ג״ב"}}},
        {"no volumes: the free space is unknown, not none",
         [](SystemMetrics& m) { m.volumes.clear(); },
         {},
         LoadLevel::ok,
         {}},
        {"the volume at / counts, not the first",
         [](SystemMetrics& m) {
             // This volume has a single byte free, so picking the first volume instead of the one
             // at "/" would report a full disk and fail the case.
             m.volumes.insert(m.volumes.begin(), SystemMetrics::Volume{"/data", "data", 1, 1});
         },
         {},
         LoadLevel::ok,
         {}},
        {"without / the first volume counts",
         [](SystemMetrics& m) { m.volumes = {{"/data", "data", 0, static_cast<std::int64_t>(4 * GiB)}}; },
         {},
         LoadLevel::critical,
         {{"boot disk almost full: 4.0 GB free", "disk almost full: 4 GB", "диск почти заполнен: 4 ГБ",
           "הדיסק כמעט מלא: 4 ג״ב"}}},
    };
    for (const Case& c : cases) check(c);
}

TEST(LoadRules, MostSevereFirstThenRuleOrder) {
    // Severity outranks rule order: the two critical reasons, CPU and disk, come first, then the
    // overloaded swap, then the merely busy heat. The disk thus overtakes swap and heat.
    check({"R1, R7, R11 and R14",
           [](SystemMetrics& m) {
               m.cpu.usage = 0.99, m.cpu.loadAverage1m = 17.25;  // "%.1f": an exact tie goes to even
               // Cut to 812 in the text, not rounded to 813.
               m.memory.swapOutsPerSecond = 812.9;
               m.thermalState = "fair";
               // The first text keeps the decimal, 2.5, while the other three cut it to 2.
               setBootFree(m, 2.5);
           },
           {},
           LoadLevel::critical,
           {{"CPU saturated: 99% used, load 17.2 on 8 cores", "CPU full: 99%", "процессор забит: 99%",
             "המעבד עמוס לגמרי: 99%"},
            {"boot disk almost full: 2.5 GB free", "disk almost full: 2 GB", "диск почти заполнен: 2 ГБ",
             "הדיסק כמעט מלא: 2 ג״ב"},
            {"swapping heavily (812 pages/s)", "memory written to disk a lot", "активная запись в своп",
             "כתיבה רבה להחלפה"},
            {"thermal state fair", "warm", "тёплый", "חמים"}}});
    // Serious heat is overloaded and moves to the front, past the CPU. CPU at 70% and 20 GB of
    // free disk are both busy, so between them the rule order decides and the CPU stays ahead. The
    // level of the whole is that of the most severe reason.
    check({"busy rules keep their order behind an overloaded one",
           [](SystemMetrics& m) {
               m.cpu.usage = 0.7;
               m.thermalState = "serious";
               setBootFree(m, 20);
           },
           {},
           LoadLevel::overloaded,
           {{"thermal state serious, CPU is throttled", "hot, CPU slowed", "горячий, частота снижена", "חם, התדר הורד"},
            {"CPU 70% used", "CPU 70%", "процессор 70%", "מעבד 70%"},
            {"boot disk 20.0 GB free", "20 GB free on disk", "на диске 20 ГБ", "בדיסק נותרו 20 ג״ב"}}});
}

}  // namespace loadRulesTest
