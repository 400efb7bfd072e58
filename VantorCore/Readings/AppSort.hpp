#pragma once
// The orders in which the owner may list running apps, stored in the settings by their
// raw values, and the choice of the apps a status carries to paired devices.
//
// Any record of one app can be ordered once it tells its figures through a
// specialisation of AppFigures<Record> (static functions sortBundlePath, sortName,
// sortCPU, sortMemory, sortReal, sortPrivate, sortDisk; memory and disk in bytes).

#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Text/StandardOrder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AppSort {
    impact,         // "impact": CPU and memory together
    cpu,            // "cpu"
    memory,         // "memory"
    real,           // "real": resident memory
    privateMemory,  // "private": the app's own pages
    disk,           // "disk": disk traffic
    name,           // "name"
};

inline constexpr std::array<AppSort, 7> allAppSorts{AppSort::impact, AppSort::cpu,  AppSort::memory, AppSort::real,
                                                   AppSort::privateMemory, AppSort::disk, AppSort::name};
// The key under which a view keeps the chosen order.
inline constexpr std::string_view appSortSettingKey = "appSort";

std::string_view rawValue(AppSort sort);
// Exactly one of the raw values; anything else is absent.
std::optional<AppSort> appSortFrom(std::string_view raw);

template <class Record> struct AppFigures;

template <> struct AppFigures<AppGroup> {
    static const std::string& sortBundlePath(const AppGroup& a) { return a.bundlePath; }
    static const std::string& sortName(const AppGroup& a) { return a.name; }
    static double sortCPU(const AppGroup& a) { return a.cpuPercent; }
    static double sortMemory(const AppGroup& a) { return static_cast<double>(a.memoryBytes); }
    static std::optional<double> sortReal(const AppGroup& a) {
        return a.realBytes ? std::optional<double>(static_cast<double>(*a.realBytes)) : std::nullopt;
    }
    static std::optional<double> sortPrivate(const AppGroup& a) {
        return a.privateBytes ? std::optional<double>(static_cast<double>(*a.privateBytes)) : std::nullopt;
    }
    static std::optional<double> sortDisk(const AppGroup& a) { return a.diskPerSec; }
};

// CPU percent × 50,000,000 plus the memory bytes: the figure of the `impact` order.
template <class Record> double impactOf(const Record& app) {
    using F = AppFigures<Record>;
    return F::sortCPU(app) * 50'000'000.0 + F::sortMemory(app);
}

// The figure an app is ordered by under `sort`; none for `name`, for a figure the record
// does not know, and for one that is not a finite number (a CPU share measured over no
// time), which then counts as missing.
template <class Record> std::optional<double> sortValue(AppSort sort, const Record& app) {
    using F = AppFigures<Record>;
    std::optional<double> value;
    switch (sort) {
    case AppSort::impact: value = impactOf(app); break;
    case AppSort::cpu: value = F::sortCPU(app); break;
    case AppSort::memory: value = F::sortMemory(app); break;
    case AppSort::real: value = F::sortReal(app); break;
    case AppSort::privateMemory: value = F::sortPrivate(app); break;
    case AppSort::disk: value = F::sortDisk(app); break;
    case AppSort::name: break;
    }
    if (value && !std::isfinite(*value)) value.reset();
    return value;
}

// True when `a` goes before `b` under `sort`: `name` ascending in the locale's order of
// names; every other key descending by its figure, apps without the figure after those
// with it, equal or missing figures by impact, the largest first (an impact that is not
// a number counts as the smallest). Apps that tie keep their order in a stable sort.
namespace AppSortDetail {

// An app's figure under a sort other than `name`, and its impact.
struct Keys {
    std::optional<double> figure;
    std::optional<double> impact;
};

template <class Record> Keys keysOf(AppSort sort, const Record& app) {
    return {sortValue(sort, app), sortValue(AppSort::impact, app)};
}

// `ordered` below for sorts other than `name`, on figures worked out beforehand.
inline bool before(const Keys& a, const Keys& b) {
    if (a.figure.has_value() != b.figure.has_value()) return a.figure.has_value();
    if (a.figure && *a.figure != *b.figure) return *a.figure > *b.figure;
    if (a.impact.has_value() != b.impact.has_value()) return a.impact.has_value();
    return a.impact && *a.impact > *b.impact;
}

}  // namespace AppSortDetail

template <class Record> bool ordered(AppSort sort, const Record& a, const Record& b) {
    if (sort == AppSort::name) return Text::standardLess(AppFigures<Record>::sortName(a), AppFigures<Record>::sortName(b));
    const std::optional<double> x = sortValue(sort, a);
    const std::optional<double> y = sortValue(sort, b);
    if (x.has_value() != y.has_value()) return x.has_value();
    if (x && *x != *y) return *x > *y;
    return AppSortDetail::before({x, sortValue(AppSort::impact, a)}, {y, sortValue(AppSort::impact, b)});
}

// The apps in the order, stable.
template <class Record> std::vector<Record> sorted(AppSort sort, std::vector<Record> apps) {
    if (sort == AppSort::name) {
        std::stable_sort(apps.begin(), apps.end(), [sort](const Record& a, const Record& b) { return ordered(sort, a, b); });
        return apps;
    }
    // Each app's figures once, and the records moved once into their places.
    std::vector<AppSortDetail::Keys> keys;
    keys.reserve(apps.size());
    for (const Record& app : apps) keys.push_back(AppSortDetail::keysOf(sort, app));
    std::vector<std::size_t> at(apps.size());
    std::iota(at.begin(), at.end(), std::size_t{0});
    std::stable_sort(at.begin(), at.end(), [&](std::size_t i, std::size_t j) { return AppSortDetail::before(keys[i], keys[j]); });
    std::vector<Record> out;
    out.reserve(apps.size());
    for (std::size_t i : at) out.push_back(std::move(apps[i]));
    return out;
}

namespace AppSortDetail {

// The positions of the first `count` apps of `apps` stably sorted by `sort`.
template <class Record> std::vector<std::size_t> leaders(AppSort sort, const std::vector<Record>& apps, std::size_t count) {
    std::vector<std::size_t> at(apps.size());
    std::iota(at.begin(), at.end(), std::size_t{0});
    count = std::min(count, at.size());
    const auto first = at.begin() + static_cast<std::ptrdiff_t>(count);
    // Ties broken by position: the same first `count` as a stable sort, without sorting all.
    if (sort == AppSort::name) {
        std::partial_sort(at.begin(), first, at.end(), [&](std::size_t i, std::size_t j) {
            if (ordered(sort, apps[i], apps[j])) return true;
            if (ordered(sort, apps[j], apps[i])) return false;
            return i < j;
        });
    } else {
        // Each app's figures once, not at every comparison.
        std::vector<Keys> keys;
        keys.reserve(apps.size());
        for (const Record& app : apps) keys.push_back(keysOf(sort, app));
        std::partial_sort(at.begin(), first, at.end(), [&](std::size_t i, std::size_t j) {
            if (before(keys[i], keys[j])) return true;
            if (before(keys[j], keys[i])) return false;
            return i < j;
        });
    }
    at.resize(count);
    return at;
}

}  // namespace AppSortDetail

// The apps a status carries: the first `limit` by impact, then for CPU, memory, resident
// memory, private memory and disk in turn the first `perKey` apps by that figure that
// have it and whose bundle path is not yet taken; all of them sorted by impact.
template <class Record> std::vector<Record> topApps(const std::vector<Record>& apps, std::size_t limit, std::size_t perKey) {
    std::vector<Record> result;
    for (std::size_t i : AppSortDetail::leaders(AppSort::impact, apps, limit)) result.push_back(apps[i]);
    for (AppSort sort : {AppSort::cpu, AppSort::memory, AppSort::real, AppSort::privateMemory, AppSort::disk}) {
        for (std::size_t i : AppSortDetail::leaders(sort, apps, perKey)) {
            if (!sortValue(sort, apps[i])) continue;
            const std::string& path = AppFigures<Record>::sortBundlePath(apps[i]);
            const bool taken = std::any_of(result.begin(), result.end(), [&](const Record& kept) {
                return AppFigures<Record>::sortBundlePath(kept) == path;
            });
            if (!taken) result.push_back(apps[i]);
        }
    }
    return sorted(AppSort::impact, std::move(result));
}
