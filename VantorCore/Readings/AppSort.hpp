#pragma once
// The orders in which the owner may list running apps, stored in the settings by their
// raw values.

#include "VantorCore/Readings/ProcessSample.hpp"

#include <optional>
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

std::string_view rawValue(AppSort sort);
// Exactly one of the raw values; anything else is absent.
std::optional<AppSort> appSortFrom(std::string_view raw);

// CPU percent × 50,000,000 plus the memory bytes: the figure of the `impact` order.
double impactOf(const AppGroup& app);

// The apps in the order: `name` ascending in the locale's order of names; every other
// key descending by its figure, apps without the figure after those with it, equal
// figures by impact, the largest first.
std::vector<AppGroup> sorted(AppSort sort, std::vector<AppGroup> apps);
