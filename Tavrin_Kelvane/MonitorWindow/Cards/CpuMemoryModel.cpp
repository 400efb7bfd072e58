/*
 * Turns the processor and memory numbers of one snapshot into ring values, texts, colours and
 * detail rows for the two cards. The functions hold no state of their own. Both top lists take the
 * same path: group by app, sort, then cut to a fixed count. Shares are fractions of 1 here, except
 * in cpuShareText, whose argument is already in percent.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryModel.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include <algorithm>
#include <cmath>

namespace Cards {

namespace {

// Only ever shortens: a list with fewer than `count` entries comes back whole, so callers can't
// count on a full list.
std::vector<ProcessSample> firstOf(std::vector<ProcessSample> processes, std::size_t count) {
    if (processes.size() > count) processes.resize(count);
    return processes;
}

}  // namespace

// Not clamped: 70 °C gives 0.5, 22 °C gives −0.1 and 118 °C gives 1.1.
double temperatureRingValue(double celsius) { return (celsius - 30) / 80; }

std::string temperatureRingText(double celsius) { return cutText(celsius) + "°"; }

// Grouping has to come before the cut, or an app made of many small processes could lose its place
// to one larger process.
std::vector<ProcessSample> topByCPU(const std::vector<ProcessSample>& processes) {
    return firstOf(byCPU(groupedByApp(processes)), cpuTopCount);
}

std::vector<ProcessSample> topByMemory(const std::vector<ProcessSample>& processes) {
    return firstOf(byMemory(groupedByApp(processes)), memoryTopCount);
}

// The sign is added only to a finite number, so NaN or infinity shows just what fixedText returns.
std::string cpuShareText(double percent) { return fixedText(percent, 1) + (std::isfinite(percent) ? "%" : ""); }

std::vector<RowModel> cpuDetailRows(const VantorSnapshot& snapshot) {
    const SystemMetrics::CPU& cpu = snapshot.metrics.cpu;
    std::vector<RowModel> rows;
    // Idle is worked out from both shares, so all three rows need both to be known.
    if (cpu.user && cpu.system) {
        rows.push_back({"Система", percentText(*cpu.system), CardColor::red, {}});
        rows.push_back({"Программы", percentText(*cpu.user), CardColor::blue, {}});
        // The floor covers shares that add up to more than 1: 0.3 and 0.75 would leave −0.05,
        // shown as 0.
        rows.push_back({"Простой", percentText(std::max(0.0, 1 - *cpu.system - *cpu.user)), CardColor::idle, {}});
    }
    // The strict bounds leave at least one core on each side of the split, so neither mean divides
    // by zero.
    if (cpu.cores && cpu.efficiencyCores > 0 && cpu.efficiencyCores < static_cast<int>(cpu.cores->size())) {
        const std::size_t efficiency = static_cast<std::size_t>(cpu.efficiencyCores);
        const auto mean = [](auto from, auto to) {
            double sum = 0;
            for (auto i = from; i != to; ++i) sum += *i;
            return sum / static_cast<double>(to - from);
        };
        // Efficiency cores come first in the list, as isEfficiencyCore also assumes: with 4 of 10,
        // indexes 0–3 are averaged apart from 4–9.
        const auto split = cpu.cores->begin() + static_cast<std::ptrdiff_t>(efficiency);
        rows.push_back({"Энергоэффективные ядра", percentText(mean(cpu.cores->begin(), split)), CardColor::teal, {}});
        rows.push_back({"Производительные ядра", percentText(mean(split, cpu.cores->end())), CardColor::indigo, {}});
    }
    // An unknown 15-minute load is written as 0 to keep the three-part form.
    rows.push_back({"Нагрузка 1 / 5 / 15 мин",
                    fixedText(cpu.loadAverage1m, 2) + " / " + fixedText(cpu.loadAverage5m, 2) + " / " +
                        fixedText(cpu.loadAverage15m.value_or(0), 2),
                    std::nullopt,
                    {}});
    if (snapshot.sensors) rows.push_back({"Работает", formatUptime(snapshot.sensors->uptimeSeconds), std::nullopt, {}});
    return rows;
}

std::string coreHelp(std::size_t index, double share, int efficiency) {
    // The index counts from 0 but the label from 1: index 4 with 4 efficiency cores is performance
    // core 5.
    return std::string(isEfficiencyCore(index, efficiency) ? "Энергоэффективное ядро" : "Производительное ядро") +
           " " + std::to_string(index + 1) + ": " + percentText(share);
}

std::string coresAccessibleValue(const std::vector<double>& cores) {
    std::string value;
    for (std::size_t i = 0; i < cores.size(); ++i) value += (i ? ", " : "") + percentText(cores[i]);
    return value;
}

CardColor pressureColor(const std::string& pressure) {
    // Matches exact lowercase words; an empty or unfamiliar word ends up green.
    if (pressure == "critical") return CardColor::red;
    if (pressure == "warning") return CardColor::orange;
    return CardColor::green;
}

double memoryUsedShare(const SystemMetrics::Memory& memory) {
    return static_cast<double>(memory.usedBytes) /
           static_cast<double>(memory.totalBytes == 0 ? 1 : memory.totalBytes);
}

std::vector<RowModel> memoryDetailRows(const SystemMetrics::Memory& memory) {
    return {
        {"Программы", formatMegabytesOrGigabytes(memory.appBytes), CardColor::blue, {}},
        {"Закреплённая", formatMegabytesOrGigabytes(memory.wiredBytes), CardColor::orange, {}},
        {"Сжатая", formatMegabytesOrGigabytes(memory.compressedBytes), CardColor::pink, {}},
        {"Кэш файлов", formatMegabytesOrGigabytes(memory.cachedBytes), CardColor::cache, {}},
        {"Свободно", formatMegabytesOrGigabytes(memory.availableBytes), std::nullopt, {}},
        {"Своп", formatMegabytesOrGigabytes(memory.swapUsedBytes), std::nullopt, {}},
    };
}

}  // namespace Cards
