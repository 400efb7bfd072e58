/*
 * Turns raw readings into what the load page shows: bar values with their ranges, texts, tooltips
 * and yes-or-no decisions. The functions keep no state and touch no widgets, so the same input
 * gives the same figures. Bar values and texts are prepared separately, because a reading that is
 * not finite still needs a number for the bar while its text may be a dash.
 */
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/JobSlots.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace LoadPageFigures {
namespace {

constexpr double gigabyte = UnitWords::bytesPerGigabyte;
// Stands in when no threshold is stored or the stored one is below 1.
constexpr std::int64_t defaultLowDiskGB = 15;
constexpr double coolest = 20;
constexpr double hottest = 105;

const std::string gigabytes(UnitWords::gigabytes);

// The figure itself, or `fallback` when it is not a number the bar can draw.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The upper end of a bar of gigabytes: 1 for a total of 0.
double gigabyteRange(double totalBytes) { return totalBytes > 0 ? totalBytes / gigabyte : 1; }

// A whole number, halves away from zero; "—" for a figure that is not finite or will
// not fit a whole number.
std::string wholeOrDash(double value) {
    // The finiteness test is needed as well as the limit: a comparison with NaN is false and would
    // let it through.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return "—";
    return NumberText::rounded(value);
}

// "%.0f ГБ" of a byte count.
std::string wholeGigabytes(double bytes) { return NumberText::fixed0(bytes / gigabyte) + " " + gigabytes; }

}  // namespace

std::vector<SystemMetrics::Volume> otherVolumes(const SystemMetrics& metrics) {
    const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    std::vector<SystemMetrics::Volume> others;
    for (const SystemMetrics::Volume& volume : metrics.volumes) {
        // "/" is left out even when the boot volume is unknown or reported under another path.
        // With volumes "/", "/A" and "/B" and the boot volume at "/A", only "/B" remains.
        if (volume.path == "/" || (boot && volume.path == boot->path)) continue;
        others.push_back(volume);
    }
    return others;
}

ResourceRowFigures cpuRow(const SystemMetrics::CPU& cpu) {
    // `usage` is a fraction: 0.426 puts the bar at 42.6 and the text at "43". A figure that is not
    // finite gives an empty bar and "—".
    const double percent = cpu.usage * 100;
    ResourceRowFigures row;
    row.title = "Процессор";
    row.value = finiteOr(percent, 0);
    row.high = 100;
    row.barUnit = "%";
    row.text = wholeOrDash(percent);
    row.unit = "%";
    row.tooltip = row.text + "% · свободно " + NumberText::fixed1(cpu.freeCores) + " из " +
                  std::to_string(cpu.logicalCores) + " ядер";
    return row;
}

ResourceRowFigures memoryRow(const SystemMetrics::Memory& memory) {
    const double used = static_cast<double>(memory.usedBytes) / gigabyte;
    ResourceRowFigures row;
    row.title = "Память";
    row.value = finiteOr(used, 0);
    // A total of 0 yields a range of 0 to 1, so the bar never has a zero-length scale.
    row.high = gigabyteRange(static_cast<double>(memory.totalBytes));
    row.barUnit = gigabytes;
    row.text = NumberText::fixed1(used);
    row.unit = gigabytes;
    row.tooltip = memorySummaryText(memory) + " · " + pressureLineText(memory);
    return row;
}

std::optional<ResourceRowFigures> temperatureRow(const std::optional<SensorReport>& sensors) {
    // No report, or a report without a processor reading, means no row at all, as opposed to a row
    // with a dash.
    if (!sensors || !sensors->cpuCelsius) return std::nullopt;
    const double celsius = *sensors->cpuCelsius;
    ResourceRowFigures row;
    row.title = "Температура";
    // A figure that is not finite is drawn at the cold end of the scale. Finite ones outside 20 to
    // 105 are passed on unclamped.
    row.value = finiteOr(celsius, coolest);
    row.low = coolest;
    row.high = hottest;
    row.barUnit = "°C";
    row.text = wholeOrDash(celsius);
    row.unit = "°C";
    // The scale is spelled out in this text and has to change together with `coolest` and
    // `hottest`.
    row.tooltip = "Процессор, шкала 20–105 °C";
    return row;
}

ResourceRowFigures diskRow(const SystemMetrics::Volume& boot, bool hasOthers, bool open) {
    const double total = static_cast<double>(boot.totalBytes);
    // Free space is capped at the total so the used part cannot go negative: a total of 500 with
    // 600 free gives 0 used.
    const double used = total - static_cast<double>(std::min(boot.freeBytes, boot.totalBytes));
    ResourceRowFigures row;
    row.title = "Диск";
    row.value = finiteOr(used / gigabyte, 0);
    row.high = gigabyteRange(total);
    row.barUnit = gigabytes;
    row.text = NumberText::fixed0(used / gigabyte);
    row.unit = gigabytes;
    // Left unset when there are no other volumes to unfold; otherwise it carries whether the list
    // is open.
    if (hasOthers) row.disclosure = open;
    const double free = static_cast<double>(boot.freeBytes);
    row.tooltip = formatUsedOfTotalFree(wholeGigabytes(std::max(total - free, 0.0)), wholeGigabytes(total),
                                        wholeGigabytes(free));
    return row;
}

std::string volumeUsage(const SystemMetrics::Volume& volume) {
    return formatUsedOfTotalFree(formatByteSize(std::max<std::int64_t>(volume.totalBytes - volume.freeBytes, 0)),
                                 formatByteSize(volume.totalBytes), formatByteSize(volume.freeBytes));
}

// The used share: a total of 500 with 125 free gives 0.75. The divisor is at least 1, so a total
// of 0 does not divide by zero; with 0 free it gives 1.
double volumeFill(const SystemMetrics::Volume& volume) {
    return 1 - static_cast<double>(volume.freeBytes) / std::max(static_cast<double>(volume.totalBytes), 1.0);
}

std::int64_t lowDiskThreshold(std::optional<std::int64_t> lowDiskGB) {
    // Zero and negative settings count as unset.
    const std::int64_t gb = lowDiskGB && *lowDiskGB >= 1 ? *lowDiskGB : defaultLowDiskGB;
    // A threshold past any disk's size stays a threshold, never an overflow.
    constexpr std::int64_t most = INT64_MAX >> 30;
    // The shift multiplies by 2^30: 15 becomes 16106127360 bytes. The cap is applied before it,
    // since afterwards the overflow would already have happened.
    return std::min(gb, most) << 30;
}

bool showsLowSpaceLinks(const SystemMetrics& metrics, std::optional<std::int64_t> lowDiskGB) {
    const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    // Strictly less: free space equal to the threshold shows no links, and neither does a missing
    // boot volume.
    return boot && boot->freeBytes < lowDiskThreshold(lowDiskGB);
}

std::string queueSummary(const std::vector<QueueTicket>& tickets) {
    if (tickets.empty()) return "пусто";
    const auto running = std::count_if(tickets.begin(), tickets.end(),
                                       [](const QueueTicket& t) { return t.state == QueueTicket::State::running; });
    // Every ticket that is not running counts as waiting, whatever its state: 5 tickets with 2
    // running read "идёт 2 · ждёт 3".
    const auto waiting = static_cast<std::ptrdiff_t>(tickets.size()) - running;
    return "идёт " + std::to_string(running) + " · ждёт " + std::to_string(waiting);
}

bool simulatorsNotResponding(const std::optional<SimHealth>& health) {
    return health && health->state == SimHealth::State::notResponding;
}

int freeSlots(const Assessment& assessment, const std::vector<QueueTicket>& tickets) {
    return assessment.freeSlots(jobsRunningHere(tickets));
}

// A score of 99 shows the button; 100 or an absent health does not. LoadPage relies on the absent
// case before it dereferences the health.
bool showsHealthButton(const std::optional<Health>& health) { return health && health->score < 100; }

int verdictLane(LoadLevel level) { return rank(level); }

// Only the first line for the language is used, so the order of the reasons decides which one is
// seen. `reasons` takes the English place when `reasonsEn` is absent, and no lines at all means a
// verdict without a cause.
std::optional<std::string> verdictCause(const Assessment& assessment, AppLanguage language) {
    const std::vector<std::string> lines =
        Language::lines(language, assessment.reasonsEn.value_or(assessment.reasons), assessment.reasonsRu,
                        assessment.reasonsHe);
    if (lines.empty()) return std::nullopt;
    return lines.front();
}

}  // namespace LoadPageFigures
