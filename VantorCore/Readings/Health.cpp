/*
 * Turns one sample of the machine's state into a score and a sorted list of reasons. Independent
 * rules run in a fixed order, and a rule that applies appends one deduction with its points and
 * texts to a shared list. Inside a rule the harsher case is tested first, so only one of its
 * levels can count. Absent optional inputs cost nothing. The points are added up at the end, once
 * the rules have run.
 */
#include "VantorCore/Readings/Health.hpp"

#include "VantorCore/Advisor/Advisor.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Whole number of a finite value, toward zero; callers check finiteness first. Values
// beyond the range of a long long are held at its ends.
long long truncated(double value) {
    // Just below 2^63 (about 9.22e18), since converting a double outside the range of long long is
    // undefined. Clamping does not catch NaN, hence the callers' check.
    constexpr double limit = 9.0e18;
    return static_cast<long long>(std::clamp(std::trunc(value), -limit, limit));
}

struct Rules {
    std::vector<Health::Deduction> found;
    void add(int points, std::string reason, std::string reasonRu, std::string reasonHe) {
        found.push_back({points, std::move(reason), std::move(reasonRu), std::move(reasonHe)});
    }
};

}  // namespace

Health Health::assess(const SystemMetrics& metrics, int hung, const std::optional<SensorReport>& sensors,
                      const std::optional<ZombieReport>& zombies, const std::vector<LongCPUProcess>& longCPU) {
    Rules r;

    // 1 CPU: 20 points at full use, from 0.6 upwards.
    double usage = metrics.cpu.usage;
    // The points grow linearly above 0.6: 0.8 gives 0.2 / 0.4 * 20 = 10.
    if (std::isfinite(usage) && usage > 0.6) {
        // Usage is a fraction; anything above 1 counts as full use.
        long long points = truncated(std::round((std::min(usage, 1.0) - 0.6) / 0.4 * 20));
        // Usage barely above the threshold rounds to 0 points, as 0.605 does (0.25), and must not
        // leave an empty deduction in the list.
        if (points >= 1) {
            std::string p = Advisor::percentText(usage);
            r.add(static_cast<int>(points), "CPU " + p, "процессор " + p, "מעבד " + p);
        }
    }

    // 2 run queue.
    double load = metrics.cpu.loadAverage1m;
    // The limit scales with the cores: with 8, load must exceed 32. A core count of 0 is treated
    // as 1, otherwise any load above 0 would cost points.
    if (std::isfinite(load) && load > 4.0 * std::max(metrics.cpu.logicalCores, 1)) {
        std::string l = std::to_string(truncated(load));
        r.add(10, l + " processes waiting", "очередь " + l + " процессов", "תור של " + l + " תהליכים");
    }

    // 3 memory.
    const SystemMetrics::Memory& memory = metrics.memory;
    // A total of 0 is replaced by 1 to avoid dividing by zero. The fraction matters only when the
    // pressure is neither critical nor warning.
    double usedFraction = static_cast<double>(memory.usedBytes) /
                          static_cast<double>(memory.totalBytes == 0 ? 1 : memory.totalBytes);
    if (memory.pressure == "critical") {
        r.add(30, "memory very short", "критическая нехватка памяти", "מחסור קריטי בזיכרון");
    } else if (memory.pressure == "warning") {
        r.add(15, "memory short", "не хватает памяти", "חסר זיכרון");
    } else if (usedFraction > 0.85) {
        std::string p = Advisor::percentText(usedFraction);
        r.add(5, "memory " + p + " used", "память занята на " + p, "הזיכרון תפוס ב-" + p);
    }

    // 4 swap.
    double swapOuts = memory.swapOutsPerSecond;
    // The comparisons are strict: exactly 500 costs 5 points and exactly 50 none. NaN fails both,
    // so it costs nothing.
    if (swapOuts > 500) {
        r.add(10, "memory written to disk a lot", "активная запись в своп", "כתיבה רבה להחלפה");
    } else if (swapOuts > 50) {
        r.add(5, "memory written to disk", "запись в своп", "כתיבה להחלפה");
    }

    // 5 disk: free gigabytes of the boot volume; without one the space is unknown and
    // costs nothing.
    if (std::optional<double> boot = Advisor::bootFreeGigabytes(metrics)) {
        double freeGB = *boot;
        // A value on a limit falls into the milder level: 5 costs 20 points, 15 costs 10 and 30
        // nothing.
        if (freeGB < 5) {
            r.add(30, "disk almost full", "диск почти заполнен", "הדיסק כמעט מלא");
        } else if (freeGB < 15) {
            r.add(20, "disk low", "мало места на диске", "מעט מקום בדיסק");
        } else if (freeGB < 30) {
            // Truncated, not rounded, so 29.9 reads as 29 and the text never shows the 30 at which
            // the rule stops.
            std::string g = std::to_string(truncated(freeGB));
            r.add(10, "disk " + g + " GB free", "на диске " + g + " ГБ", "בדיסק נותרו " + g + " ג״ב");
        }
    }

    // 6 heat.
    const std::string& thermal = metrics.thermalState;
    // Any other state, an empty one included, costs nothing.
    if (thermal == "critical") {
        r.add(25, "overheating", "перегрев", "התחממות יתר");
    } else if (thermal == "serious") {
        r.add(15, "hot, throttled", "горячий, частота снижена", "חם, התדר הורד");
    } else if (thermal == "fair") {
        r.add(5, "warm", "тёплый", "חמים");
    }

    // 7 hung processes: 5 each, at most 15.
    if (hung > 0) {
        std::string h = std::to_string(hung);
        // Only the points are capped: 7 hung processes cost 15, yet the text still says 7.
        r.add(5 * std::min(hung, 3), h + " hung processes", "зависших процессов: " + h, "תהליכים תקועים: " + h);
    }

    // 8 processes busy for minutes: 5 each, at most 10.
    if (!longCPU.empty()) {
        std::string k = std::to_string(longCPU.size());
        r.add(longCPU.size() >= 2 ? 10 : 5, "processes busy for minutes: " + k, "долго грузят процессор: " + k,
              "מעמיסים על המעבד זמן רב: " + k);
    }

    // 9 zombies.
    if (zombies && zombies->count >= 20) {
        std::string z = std::to_string(zombies->count);
        r.add(5, z + " zombie processes", "процессов-зомби: " + z, "תהליכי זומבי: " + z);
    }

    // 10 worn battery.
    if (sensors && sensors->battery && sensors->battery->healthPercent && *sensors->battery->healthPercent < 80) {
        // Reached only after each optional on the way was found to hold a value, so the
        // dereference is valid. A health of exactly 80 costs nothing.
        std::string b = std::to_string(*sensors->battery->healthPercent);
        r.add(5, "battery health " + b + "%", "батарея изношена: " + b + "%", "הסוללה שחוקה: " + b + "%");
    }

    // 11 long uptime.
    if (sensors && std::isfinite(sensors->uptimeSeconds) && sensors->uptimeSeconds > 1209600) {
        // The threshold is 14 days of 86400 seconds. Part days are dropped, so 15.9 days reads as
        // 15.
        std::string d = std::to_string(truncated(sensors->uptimeSeconds / 86400));
        r.add(3, "up " + d + " days, a restart helps", "без перезагрузки " + d + " дн.",
              "ללא הפעלה מחדש " + d + " ימים");
    }

    Health health;
    int total = 0;
    for (const Deduction& d : r.found) total += d.points;
    // The rules together can take up to 163 points, so the floor is needed. The list stays
    // complete even when the score stops at 0.
    health.score = std::max(0, 100 - total);
    // Moving empties the rule list, so the sum has to be taken before this.
    health.deductions = std::move(r.found);
    // Stability matters for ties: critical memory and an almost full disk both cost 30, and memory
    // stays first because its rule ran earlier.
    std::stable_sort(health.deductions.begin(), health.deductions.end(),
                     [](const Deduction& a, const Deduction& b) { return a.points > b.points; });
    return health;
}
