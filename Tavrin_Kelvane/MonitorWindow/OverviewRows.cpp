/*
 * Builds the rows one after another from the snapshot, with small helpers for the texts, the top
 * consumer and the history line. Where a figure has a scale it goes two ways: as text it becomes a
 * dash when it is not finite, and as a scale it falls back to a finite number. The order of the
 * push_back calls is the order on the page. No state is kept between calls, and the rows own their
 * texts and points.
 */
#include "Tavrin_Kelvane/MonitorWindow/OverviewRows.hpp"

#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using TavrinDesign::ClosedRange;
using TavrinDesign::HistoryPoint;
using TavrinDesign::TavrinMeasure;

// Binary units: 8589934592 bytes count as 8 ГБ.
constexpr double gigabyte = 1024.0 * 1024.0 * 1024.0;
constexpr std::string_view noReading = "—";

// The texts of figures: "—" for one that is not a finite number, so no such double is
// ever turned into an integer.
std::string whole(double value) { return std::isfinite(value) ? NumberText::rounded(value) : std::string(noReading); }
std::string fixed0(double value) { return std::isfinite(value) ? NumberText::fixed0(value) : std::string(noReading); }
std::string fixed1(double value) { return std::isfinite(value) ? NumberText::fixed1(value) : std::string(noReading); }

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The first app with the largest figure; a later one replaces it only when strictly larger.
const AppGroup* topConsumer(const std::vector<AppGroup>& apps, const std::function<double(const AppGroup&)>& figure) {
    // Stays null when the list is empty or holds just this application's own entries; callers then
    // leave who unset. The result points into apps, so it is valid only as long as that vector is
    // unchanged.
    const AppGroup* top = nullptr;
    for (const AppGroup& app : apps) {
        if (isOwnApp(app.bundleID)) continue;
        if (!top || figure(app) > figure(*top)) top = &app;
    }
    return top;
}

// One point per trace sample, dated with it.
template <class Value>
std::vector<HistoryPoint> lineOf(const std::vector<LoadTrace::Sample>& trace, Value value) {
    std::vector<HistoryPoint> points;
    points.reserve(trace.size());
    // A sample for which value gives nothing still adds its dated point, without a value.
    for (const LoadTrace::Sample& sample : trace) points.push_back({sample.date, value(sample)});
    return points;
}

// Keeps a missing reading missing, where a plain conversion would need some number such as 0 in
// its place.
std::optional<double> widened(const std::optional<float>& value) {
    return value ? std::optional<double>(*value) : std::nullopt;
}

OverviewRow percentRow(MonitorModule module, std::string title, double percent) {
    // percent runs from 0 to 100 and is not a fraction. One that is not finite gives a dash as
    // text over a scale standing at 0.
    return {module, std::move(title), whole(percent), "%", TavrinMeasure(finiteOr(percent, 0), {0, 100}, "%"), {}, {}};
}

}  // namespace

bool isOwnApp(const std::optional<std::string>& bundleID) {
    // An app without a bundle id does not count as this application's own and can be named as a
    // consumer.
    return bundleID && (*bundleID == "com.plorva.TavrinVantor" || *bundleID == "tavrin-kelvane");
}

std::string appShareText(const AppGroup& app) { return app.name + " " + whole(app.cpuPercent) + " %"; }

std::vector<OverviewRow> overviewRows(const VantorSnapshot& snapshot, const std::vector<LoadTrace::Sample>& trace,
                                      const FanController& fans) {
    std::vector<OverviewRow> rows;
    const SystemMetrics& metrics = snapshot.metrics;
    const std::optional<SensorReport>& sensors = snapshot.sensors;

    // usage is a fraction, so 0.37 becomes 37 %.
    OverviewRow cpu = percentRow(MonitorModule::cpu, "Процессор", metrics.cpu.usage * 100);
    cpu.line = lineOf(trace, [](const LoadTrace::Sample& s) { return std::optional<double>(s.cpu); });
    if (const AppGroup* top = topConsumer(snapshot.apps, [](const AppGroup& a) { return a.cpuPercent; }))
        cpu.who = appShareText(*top);
    rows.push_back(std::move(cpu));

    const double used = static_cast<double>(metrics.memory.usedBytes) / gigabyte;
    const double total = static_cast<double>(metrics.memory.totalBytes) / gigabyte;
    // With a total of 0 the scale would run from 0 to 0, so it ends at 1 instead.
    OverviewRow memory{MonitorModule::memory, "Память", fixed1(used), "ГБ",
                       TavrinMeasure(finiteOr(used, 0), {0, total == 0 ? 1 : total}, "ГБ"), {}, {}};
    memory.line = lineOf(trace, [](const LoadTrace::Sample& s) { return std::optional<double>(s.memory); });
    if (const AppGroup* top =
            topConsumer(snapshot.apps, [](const AppGroup& a) { return static_cast<double>(a.memoryBytes); }))
        memory.who = top->name + " " + formatMegabytesOrGigabytes(top->memoryBytes);
    rows.push_back(std::move(memory));

    // Without a sensor report there is no temperature or video row here, and no network or power
    // row further down.
    if (sensors) {
        // Starts as a bare dash without unit or scale and is filled in when there is a processor
        // temperature. A temperature that is present but not finite keeps the dash, yet has the
        // unit and a scale standing at its lower end, 20.
        OverviewRow heat{MonitorModule::sensors, "Температура", std::string(noReading), "", std::nullopt, {}, {}};
        if (sensors->cpuCelsius) {
            heat.value = whole(*sensors->cpuCelsius);
            heat.unit = "°C";
            heat.measure = TavrinMeasure(finiteOr(*sensors->cpuCelsius, 20), {20, 105}, "°C");
        }
        // 20 °C at the bottom and 105 °C at the top; values outside stay outside. A row
        // without a reading draws no line beside its dash.
        if (sensors->cpuCelsius && std::isfinite(*sensors->cpuCelsius)) {
            heat.line = lineOf(trace, [](const LoadTrace::Sample& s) {
                // 85 is the span from 20 to 105: 62.5 °C gives 42.5 / 85 = 0.5, and 110 °C gives
                // about 1.06.
                return s.celsius ? std::optional<double>((*s.celsius - 20.0) / 85.0) : std::nullopt;
            });
        }
        if (!sensors->fans.empty()) heat.who = "вентиляторы: " + FanTexts::title(fans.effectivePreset());
        rows.push_back(std::move(heat));

        if (sensors->gpuPercent) {
            OverviewRow gpu = percentRow(MonitorModule::gpu, "Видео", *sensors->gpuPercent);
            gpu.line = lineOf(trace, [](const LoadTrace::Sample& s) { return widened(s.gpu); });
            rows.push_back(std::move(gpu));
        }
    }

    if (const std::optional<SystemMetrics::Volume> volume = metrics.bootVolume()) {
        // Free space is capped at the total before subtracting, so a volume reporting more free
        // than total counts as 0 used and the difference cannot drop below zero.
        const double usedDisk =
            static_cast<double>(volume->totalBytes - std::min(volume->freeBytes, volume->totalBytes)) / gigabyte;
        const double totalDisk = static_cast<double>(volume->totalBytes) / gigabyte;
        OverviewRow disk{MonitorModule::disk, "Диск", fixed0(usedDisk), "ГБ",
                         TavrinMeasure(finiteOr(usedDisk, 0), {0, totalDisk == 0 ? 1 : totalDisk}, "ГБ"), {}, {}};
        disk.line = lineOf(trace, [](const LoadTrace::Sample& s) { return widened(s.disk); });
        disk.who = "свободно " + formatByteSize(volume->freeBytes);
        rows.push_back(std::move(disk));
    }

    if (sensors) {
        // The rate texts carry their own units, so unit stays empty; incoming traffic is the value
        // and outgoing takes the place of who.
        rows.push_back({MonitorModule::network, "Сеть", "↓ " + formatByteRate(sensors->networkInBytesPerSec), "",
                        std::nullopt, {}, "↑ " + formatByteRate(sensors->networkOutBytesPerSec)});

        // The first source present decides: system watts, then the UPS charge, then the battery
        // charge. Watts that are not finite still win and show a dash. Only the two charges have a
        // scale.
        std::optional<OverviewRow> power;
        if (sensors->systemWatts)
            power = OverviewRow{MonitorModule::power, "Питание", fixed0(*sensors->systemWatts), "Вт", std::nullopt, {}, {}};
        else if (sensors->ups)
            power = percentRow(MonitorModule::power, "Питание", sensors->ups->percent);
        else if (sensors->battery)
            power = percentRow(MonitorModule::power, "Питание", sensors->battery->percent);
        if (power) rows.push_back(std::move(*power));
    }

    // Both the extras and their device list may be absent; an empty list gives no row either, so
    // the count shown is at least 1.
    if (snapshot.extras && snapshot.extras->devices && !snapshot.extras->devices->empty())
        rows.push_back({MonitorModule::devices, "Устройства", std::to_string(snapshot.extras->devices->size()), "",
                        std::nullopt, {}, {}});
    return rows;
}
