#include "VantorCore/Readings/AppSort.hpp"

#include "VantorCore/Text/StandardOrder.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<AppSort, std::string_view>, 7> raws{{
    {AppSort::impact, "impact"},
    {AppSort::cpu, "cpu"},
    {AppSort::memory, "memory"},
    {AppSort::real, "real"},
    {AppSort::privateMemory, "private"},
    {AppSort::disk, "disk"},
    {AppSort::name, "name"},
}};

// The figure an app is ordered by under `sort` (not `name`); none when it is not known.
std::optional<double> figureOf(AppSort sort, const AppGroup& app) {
    switch (sort) {
        case AppSort::impact: return impactOf(app);
        case AppSort::cpu: return app.cpuPercent;
        case AppSort::memory: return static_cast<double>(app.memoryBytes);
        case AppSort::real:
            return app.realBytes ? std::optional<double>(static_cast<double>(*app.realBytes)) : std::nullopt;
        case AppSort::privateMemory:
            return app.privateBytes ? std::optional<double>(static_cast<double>(*app.privateBytes)) : std::nullopt;
        case AppSort::disk: return app.diskPerSec;
        case AppSort::name: break;
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(AppSort sort) {
    for (const auto& [value, raw] : raws) {
        if (value == sort) return raw;
    }
    return "impact";
}

std::optional<AppSort> appSortFrom(std::string_view raw) {
    for (const auto& [value, text] : raws) {
        if (text == raw) return value;
    }
    return std::nullopt;
}

double impactOf(const AppGroup& app) { return app.cpuPercent * 50'000'000.0 + static_cast<double>(app.memoryBytes); }

std::vector<AppGroup> sorted(AppSort sort, std::vector<AppGroup> apps) {
    if (sort == AppSort::name) {
        std::stable_sort(apps.begin(), apps.end(),
                         [](const AppGroup& a, const AppGroup& b) { return Text::standardLess(a.name, b.name); });
        return apps;
    }
    std::stable_sort(apps.begin(), apps.end(), [sort](const AppGroup& a, const AppGroup& b) {
        const std::optional<double> x = figureOf(sort, a);
        const std::optional<double> y = figureOf(sort, b);
        if (x.has_value() != y.has_value()) return x.has_value();
        if (x && *x != *y) return *x > *y;
        return impactOf(a) > impactOf(b);
    });
    return apps;
}
