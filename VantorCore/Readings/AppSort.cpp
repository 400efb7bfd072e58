/*
 * Converts sort orders to their raw names and back through one shared table, so both directions
 * agree.
 */
#include "VantorCore/Readings/AppSort.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

// An order added to AppSort needs its row here.
constexpr std::pair<AppSort, std::string_view> raws[] = {
    {AppSort::impact, "impact"}, {AppSort::cpu, "cpu"},   {AppSort::memory, "memory"}, {AppSort::real, "real"},
    {AppSort::privateMemory, "private"}, {AppSort::disk, "disk"}, {AppSort::name, "name"},
};

}  // namespace

std::string_view rawValue(AppSort sort) { return RawNames::nameOf(raws, sort); }

std::optional<AppSort> appSortFrom(std::string_view raw) { return RawNames::valueOf(raws, raw); }
