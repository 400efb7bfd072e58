/*
 * Holds the fixed facts of each menu-bar metric in one table and forms its texts from a snapshot.
 * The table is indexed by the metric's own number, which a compile-time check keeps in step with
 * the list of metrics. A reading the snapshot lacks gives no text instead of a zero, so callers
 * have to handle an absent value.
 */
#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>
#include <cstdint>

namespace {

struct Row {
    BarMetric metric;
    std::string_view raw;
    std::string_view symbol;  // empty: none
    std::string_view title;
};

// The size comes from allBarMetrics, so a metric added there needs a row here at the same
// position; a row left out would be filled with zeros and fail the check below.
constexpr std::array<Row, allBarMetrics.size()> rows = {{
    {BarMetric::cpu, "cpu", "", "Процессор"},
    {BarMetric::memory, "memory", "memorychip", "Память"},
    {BarMetric::swap, "swap", "arrow.left.arrow.right.square", "Своп"},
    {BarMetric::temperature, "temperature", "thermometer.medium", "Температура"},
    {BarMetric::disk, "disk", "internaldrive", "Диск"},
    {BarMetric::network, "network", "arrow.up.arrow.down", "Сеть"},
    {BarMetric::power, "power", "bolt", "Потребление"},
    {BarMetric::health, "health", "heart", "Здоровье"},
}};

// Compares each row with both the listed order and the enum's number, since rowOf uses the number
// as an index. Swapping two rows stops the build instead of giving a metric its neighbour's title.
constexpr bool rowsFollowTheCases() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].metric != allBarMetrics[i] || static_cast<std::size_t>(rows[i].metric) != i) return false;
    }
    return true;
}
static_assert(rowsFollowTheCases(), "a metric's row is found by its case's position");

// No bounds check: the metric must be one of the declared cases.
const Row& rowOf(BarMetric metric) { return rows[static_cast<std::size_t>(metric)]; }

double gigabytes(double bytes) { return bytes / UnitWords::bytesPerGigabyte; }

std::string withGigabyteWord(std::string number) { return number + " " + std::string(UnitWords::gigabytes); }

// Used space of a volume: total minus free, 0 when free exceeds the total.
std::int64_t usedBytes(const SystemMetrics::Volume& volume) {
    // The subtraction is signed, so a volume reporting 100 bytes in total and 120 free gives -20,
    // which is raised to 0.
    return std::max<std::int64_t>(volume.totalBytes - volume.freeBytes, 0);
}

}  // namespace

std::string_view rawValue(BarMetric metric) { return rowOf(metric).raw; }

// Only an exact match counts; an unknown or empty name gives none.
std::optional<BarMetric> barMetricFromRawValue(std::string_view raw) {
    for (const Row& row : rows) {
        if (row.raw == raw) return row.metric;
    }
    return std::nullopt;
}

std::optional<std::string_view> symbol(BarMetric metric) {
    // An empty name in the table becomes no value here, as for cpu, so callers never receive an
    // empty symbol name.
    const std::string_view name = rowOf(metric).symbol;
    if (name.empty()) return std::nullopt;
    return name;
}

std::string_view title(BarMetric metric) { return rowOf(metric).title; }

// Forms the short figure shown for a metric. Processor, memory and swap come straight from the
// metrics and always give a text; the others depend on a reading that may be absent.
std::optional<std::string> valueText(BarMetric metric, const VantorSnapshot& snapshot) {
    const SystemMetrics& metrics = snapshot.metrics;
    const std::optional<SensorReport>& sensors = snapshot.sensors;
    switch (metric) {
    case BarMetric::cpu:
        // The usage is a fraction, so 0.42 is shown as 42%.
        return NumberText::rounded(metrics.cpu.usage * 100) + "%";
    case BarMetric::memory:
        // The unit is written once, after the total, and only the used part has a decimal: 9.5
        // used of 16 starts as "9.5/16".
        return withGigabyteWord(NumberText::fixed1(gigabytes(static_cast<double>(metrics.memory.usedBytes))) + "/" +
                                NumberText::fixed0(gigabytes(static_cast<double>(metrics.memory.totalBytes))));
    case BarMetric::swap:
        return formatMegabytesOrGigabytes(metrics.memory.swapUsedBytes);
    case BarMetric::temperature:
        // Both levels are tested, as the sensor report can be present without a processor
        // temperature.
        if (!sensors || !sensors->cpuCelsius) return std::nullopt;
        return NumberText::truncated(*sensors->cpuCelsius) + "°";
    case BarMetric::disk: {
        const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
        if (!boot) return std::nullopt;
        return withGigabyteWord(NumberText::fixed0(gigabytes(static_cast<double>(usedBytes(*boot)))) + "/" +
                                NumberText::fixed0(gigabytes(static_cast<double>(boot->totalBytes))));
    }
    case BarMetric::network:
        if (!sensors) return std::nullopt;
        // Incoming traffic comes first, in megabytes per second with one decimal; the text carries
        // no unit.
        return "↓" + NumberText::fixed1(sensors->networkInBytesPerSec / UnitWords::bytesPerMegabyte) + " ↑" +
               NumberText::fixed1(sensors->networkOutBytesPerSec / UnitWords::bytesPerMegabyte);
    case BarMetric::power:
        if (!sensors || !sensors->systemWatts) return std::nullopt;
        return formatWatts(*sensors->systemWatts);
    case BarMetric::health:
        if (!snapshot.health) return std::nullopt;
        return std::to_string(snapshot.health->score);
    }
    // Every declared metric returns inside the switch; this covers a value outside the enum.
    return std::nullopt;
}

// Gives the longer text for memory, swap and disk; the other metrics have none.
std::optional<std::string> helpText(BarMetric metric, const VantorSnapshot& snapshot) {
    switch (metric) {
    case BarMetric::memory:
        return memorySummaryText(snapshot.metrics.memory);
    case BarMetric::swap:
        return swapSummaryText(snapshot.metrics.memory);
    case BarMetric::disk: {
        const std::optional<SystemMetrics::Volume> boot = snapshot.metrics.bootVolume();
        if (!boot) return std::nullopt;
        // Whole gigabytes, as in the disk's short text, so both show the same used and total
        // figures. Each is rounded on its own, so used and free may not add up exactly to the
        // total.
        const auto text = [](std::int64_t bytes) {
            return withGigabyteWord(NumberText::fixed0(gigabytes(static_cast<double>(bytes))));
        };
        return formatUsedOfTotalFree(text(usedBytes(*boot)), text(boot->totalBytes), text(boot->freeBytes));
    }
    default:
        return std::nullopt;
    }
}
