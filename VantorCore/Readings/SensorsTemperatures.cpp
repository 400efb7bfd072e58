/*
 * Gathers named temperatures from hwmon chips and thermal zones, averages those that share a name,
 * and condenses such a list into CPU, GPU and hottest-sensor figures. The pairs from
 * sensorReadings fit averaged as they are, and summarize takes the list type that averaged
 * returns, plus separate CPU and GPU values. No state is kept between calls.
 */
#include "VantorCore/Readings/SensorsTemperatures.hpp"

#include "Platform/Hwmon.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace Sensors {

namespace {

double mean(const std::vector<double>& values) {
    // The list must not be empty, or this divides 0.0 by 0 and yields NaN; callers only pass lists
    // that hold a value.
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

}  // namespace

double rounded(double x) { return std::round(x * 10.0) / 10.0; }

std::vector<SensorReport::Temperature> averaged(const std::vector<std::pair<std::string, double>>& readings) {
    std::map<std::string, std::vector<double>> byName;
    for (const auto& [name, celsius] : readings) {
        // NaN fails this test too. The map entry is created only for a kept value, so mean never
        // gets an empty list. Readings 40, 41.5 and 200 under one name drop the 200 and give
        // 40.75, rounded to 40.8.
        if (celsius > 0 && celsius < 150) byName[name].push_back(celsius);
    }
    std::vector<SensorReport::Temperature> out;
    for (const auto& [name, values] : byName) out.push_back({name, rounded(mean(values))});
    return out;
}

std::vector<std::pair<std::string, double>> sensorReadings(const std::filesystem::path& sysRoot) {
    std::vector<std::pair<std::string, double>> out;
    std::set<std::string> chipNames;
    for (const Hwmon::Chip& chip : Hwmon::chips(sysRoot)) {
        chipNames.insert(chip.name);
        for (const Hwmon::Temperature& t : chip.temperatures) {
            if (!t.celsius) continue;
            std::string name = chip.name;
            if (!t.label.empty()) name += " " + t.label;
            else if (t.index != 1) name += " temp" + std::to_string(t.index);
            out.emplace_back(Utf8::repaired(name), *t.celsius);
        }
    }
    // A thermal zone usually registers a hwmon chip named after its type; only zones
    // without one (such as x86_pkg_temp) are added here.
    for (const Hwmon::Zone& zone : Hwmon::thermalZones(sysRoot)) {
        // Compares the unrepaired names. A chip counts even if none of its sensors gave a value,
        // so its zone is left out then as well.
        if (!chipNames.count(zone.type)) out.emplace_back(Utf8::repaired(zone.type), zone.celsius);
    }
    return out;
}

TemperatureSummary summarize(const std::vector<SensorReport::Temperature>& temperatures,
                             const std::vector<double>& cpuValues, const std::vector<double>& gpuValues) {
    std::vector<double> die;
    for (const auto& t : temperatures) {
        if (t.name.find("tdie") != std::string::npos || t.name.find("ACC") != std::string::npos) die.push_back(t.celsius);
    }
    std::vector<double> plausibleDie;
    std::copy_if(die.begin(), die.end(), std::back_inserter(plausibleDie), [](double v) { return v > 15 && v < 130; });
    // Die values 60 and 70 give a floor of 35, so a CPU value of 20 is dropped; a lone die value
    // of 30 would give 5, so 15 applies.
    double floor = plausibleDie.empty() ? 15.0 : std::max(15.0, *std::min_element(plausibleDie.begin(), plausibleDie.end()) - 25);
    std::vector<double> cpu;
    std::copy_if(cpuValues.begin(), cpuValues.end(), std::back_inserter(cpu), [&](double v) { return v >= floor; });

    TemperatureSummary s;
    std::optional<double> hottestDie;
    if (!die.empty()) hottestDie = *std::max_element(die.begin(), die.end());
    if (!cpu.empty()) {
        s.cpuCelsius = rounded(mean(cpu));
        s.cpuMaxCelsius = rounded(*std::max_element(cpu.begin(), cpu.end()));
    } else {
        // With no CPU value left, both figures take the hottest die sensor, and stay empty if
        // there is none.
        s.cpuCelsius = hottestDie;
        s.cpuMaxCelsius = hottestDie;
    }
    if (!gpuValues.empty()) {
        s.gpuCelsius = rounded(mean(gpuValues));
    } else {
        for (const auto& t : temperatures) {
            // Without separate GPU values the hottest matching sensor is used, not a mean.
            if (t.name.find("GPU") != std::string::npos && (!s.gpuCelsius || t.celsius > *s.gpuCelsius)) s.gpuCelsius = t.celsius;
        }
    }
    for (const auto& t : temperatures) {
        std::string lower = t.name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // "battery" matches in any ASCII case, "gas gauge" only as written.
        if (lower.find("battery") != std::string::npos || t.name.find("gas gauge") != std::string::npos) continue;
        if (!s.socMaxCelsius || t.celsius > *s.socMaxCelsius) s.socMaxCelsius = t.celsius;
    }
    return s;
}

}  // namespace Sensors
