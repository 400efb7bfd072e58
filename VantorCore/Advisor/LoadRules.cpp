/*
 * Turns one reading of the machine and the list of hung processes into load reasons. The metrics
 * are first condensed into Figures, then the group functions run one after another and append to a
 * shared output vector. Within a group the tests go from the most to the least severe, so a milder
 * branch relies on the stricter ones having failed. Sorting by severity is a separate step, left
 * to ordered.
 */
#include "VantorCore/Advisor/LoadRules.hpp"

#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr double gigabyte = 1073741824.0;  // 2^30

// The usage and memory values are fractions where 1 means full, not percentages, and the limits in
// the groups are written on the same scale.
struct Figures {
    double usage = 0;    // U
    int cores = 0;       // C
    double load = 0;     // 1-minute load average
    double memory = 0;   // M: used share of all memory
    double availableGigabytes = 0;
    std::optional<double> bootGigabytes;  // B, absent when unknown
};

Figures figuresOf(const SystemMetrics& metrics) {
    Figures f;
    f.usage = metrics.cpu.usage;
    f.cores = metrics.cpu.logicalCores;
    f.load = metrics.cpu.loadAverage1m;
    // A total of 0 is replaced by 1 to avoid dividing by zero; with 0 used bytes the share then
    // comes out as 0.
    double total = metrics.memory.totalBytes == 0 ? 1.0 : static_cast<double>(metrics.memory.totalBytes);
    f.memory = static_cast<double>(metrics.memory.usedBytes) / total;
    f.availableGigabytes = static_cast<double>(metrics.memory.availableBytes) / gigabyte;
    f.bootGigabytes = Advisor::bootFreeGigabytes(metrics);
    return f;
}

void cpuGroup(const Figures& f, std::vector<LoadReason>& out) {
    const double cores = f.cores;
    const std::string p = Advisor::percentText(f.usage);
    // Both conditions are needed. At 97 % usage on 8 cores the load must also exceed 16; with a
    // load of 12 the reading falls through to the overloaded branch.
    if (f.usage > 0.95 && f.load > 2 * cores) {
        out.push_back({LoadLevel::critical,
                       "CPU saturated: " + p + " used, load " + NumberText::fixed1(f.load) + " on " +
                           std::to_string(f.cores) + " cores",
                       "CPU full: " + p, "процессор забит: " + p, "המעבד עמוס לגמרי: " + p});
    } else if (f.usage > 0.85) {
        out.push_back({LoadLevel::overloaded, "CPU " + p + " used", "CPU " + p, "процессор " + p, "מעבד " + p});
    } else if (f.usage > 0.6) {
        out.push_back({LoadLevel::busy, "CPU " + p + " used", "CPU " + p, "процессор " + p, "מעבד " + p});
    }
}

void memoryGroup(const SystemMetrics& metrics, const Figures& f, std::vector<LoadReason>& out) {
    // The pressure text outranks the used share: with 90 % used and pressure "warning" only the
    // overloaded reason is added, not the busy one.
    const std::string& pressure = metrics.memory.pressure;
    if (pressure == "critical") {
        out.push_back({LoadLevel::critical, "memory pressure critical", "memory very short",
                       "критическая нехватка памяти", "מחסור קריטי בזיכרון"});
    } else if (pressure == "warning") {
        out.push_back(
            {LoadLevel::overloaded, "memory pressure warning", "memory short", "не хватает памяти", "חסר זיכרון"});
    } else if (f.memory > 0.85) {
        const std::string p = Advisor::percentText(f.memory);
        out.push_back({LoadLevel::busy,
                       "memory " + p + " used, " + NumberText::fixed1(f.availableGigabytes) + " GB available",
                       "memory " + p + " used", "память занята на " + p, "הזיכרון תפוס ב-" + p});
    }
}

void swapGroup(const SystemMetrics& metrics, std::vector<LoadReason>& out) {
    const double rate = metrics.memory.swapOutsPerSecond;
    // The limits are tested on the raw rate while the text shows it truncated, so a rate of 50.7
    // fires and reads as 50 pages/s.
    const std::string w = NumberText::truncated(rate);
    if (rate > 500) {
        out.push_back({LoadLevel::overloaded, "swapping heavily (" + w + " pages/s)", "memory written to disk a lot",
                       "активная запись в своп", "כתיבה רבה להחלפה"});
    } else if (rate > 50) {
        out.push_back({LoadLevel::busy, "swapping (" + w + " pages/s)", "memory written to disk", "запись в своп",
                       "כתיבה להחלפה"});
    }
}

// A state text other than the three tested here, an empty one included, adds no reason.
void heatGroup(const SystemMetrics& metrics, std::vector<LoadReason>& out) {
    const std::string& state = metrics.thermalState;
    if (state == "critical") {
        out.push_back({LoadLevel::critical, "thermal state critical, CPU is throttled", "overheating, CPU slowed a lot",
                       "перегрев, частота сильно снижена", "התחממות יתר, התדר הורד מאוד"});
    } else if (state == "serious") {
        out.push_back({LoadLevel::overloaded, "thermal state serious, CPU is throttled", "hot, CPU slowed",
                       "горячий, частота снижена", "חם, התדר הורד"});
    } else if (state == "fair") {
        out.push_back({LoadLevel::busy, "thermal state fair", "warm", "тёплый", "חמים"});
    }
}

void runQueueGroup(const Figures& f, std::vector<LoadReason>& out) {
    // Above 95 % usage a load this high already meets the critical CPU rule, so this rule steps
    // aside and the same load is not reported twice. On 8 cores the load must exceed 32: a load of
    // 40 at 50 % usage fires here and nowhere in the CPU group.
    if (f.load > 4 * static_cast<double>(f.cores) && f.usage <= 0.95) {
        const std::string l0 = NumberText::truncated(f.load);
        const std::string c = std::to_string(f.cores);
        out.push_back({LoadLevel::busy,
                       "load average " + l0 + " on " + c + " cores: many processes waiting (often hung I/O)",
                       l0 + " processes waiting for " + c + " cores", "очередь " + l0 + " процессов на " + c + " ядер",
                       "תור של " + l0 + " תהליכים על " + c + " ליבות"});
    }
}

void hungGroup(const std::vector<std::string>& hung, std::vector<LoadReason>& out) {
    // Two hung processes add nothing, the third does. The simulator note goes unchanged into the
    // texts of all languages.
    if (hung.size() > 2) {
        const std::string n = std::to_string(hung.size());
        const std::string x = Advisor::simulatorHung(hung) ? " (iOS Simulator)" : "";
        out.push_back({LoadLevel::overloaded, n + " processes hung in the kernel" + x, n + " processes hung" + x,
                       n + " процессов зависли" + x, n + " תהליכים תקועים" + x});
    }
}

void bootDiskGroup(const Figures& f, std::vector<LoadReason>& out) {
    if (!f.bootGigabytes) return;  // unknown free space is no reason
    const double b = *f.bootGigabytes;
    // The detailed text keeps one decimal and the short ones drop it, while the limits use the
    // exact figure. With 4.96 GB free the first reads 5.0 GB, the others 4 GB, and the reason is
    // critical because 4.96 is below 5.
    const std::string g1 = NumberText::fixed1(b);
    const std::string g0 = NumberText::truncated(b);
    if (b < 5) {
        out.push_back({LoadLevel::critical, "boot disk almost full: " + g1 + " GB free", "disk almost full: " + g0 + " GB",
                       "диск почти заполнен: " + g0 + " ГБ", "הדיסק כמעט מלא: " + g0 + " ג״ב"});
    } else if (b < 15) {
        out.push_back({LoadLevel::overloaded, "boot disk low: " + g1 + " GB free", "little disk space: " + g0 + " GB",
                       "мало места на диске: " + g0 + " ГБ", "מעט מקום בדיסק: " + g0 + " ג״ב"});
    } else if (b < 30) {
        out.push_back({LoadLevel::busy, "boot disk " + g1 + " GB free", g0 + " GB free on disk", "на диске " + g0 + " ГБ",
                       "בדיסק נותרו " + g0 + " ג״ב"});
    }
}

}  // namespace

namespace LoadRules {

// The order of these calls is the rule order. It still shows after ordered has run, since a CPU
// reason stays ahead of a memory reason of the same level, so moving a call changes what readers
// see first.
std::vector<LoadReason> fired(const SystemMetrics& metrics, const std::vector<std::string>& hung) {
    const Figures f = figuresOf(metrics);
    std::vector<LoadReason> out;
    cpuGroup(f, out);
    memoryGroup(metrics, f, out);
    swapGroup(metrics, out);
    heatGroup(metrics, out);
    runQueueGroup(f, out);
    hungGroup(hung, out);
    bootDiskGroup(f, out);
    return out;
}

std::vector<LoadReason> ordered(std::vector<LoadReason> reasons) {
    // The comparison has to be strict, as the sort requires: with >= two equal levels would each
    // claim to come before the other. Busy, critical, busy becomes critical, busy, busy, with the
    // two busy reasons in their former sequence.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const LoadReason& a, const LoadReason& b) { return a.level > b.level; });
    return reasons;
}

}  // namespace LoadRules
