#pragma once
// The symbols the menu-bar items and the suggestion panel show, drawn here as small
// vector outlines (the desktop has no images for these names): the load gauge at four
// needle positions and the warning triangle, cpu, memory chip, swap arrows, thermometer,
// drive, up and down arrows, bolt, heart and sparkles. Each is looked up by its symbol
// name.

#include "VantorCore/Advisor/LoadLevel.hpp"

#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <string_view>

namespace BarSymbols {

inline constexpr std::string_view gaugeEmpty = "gauge.with.dots.needle.0percent";
inline constexpr std::string_view gaugeLow = "gauge.with.dots.needle.33percent";
inline constexpr std::string_view gaugeHalf = "gauge.with.dots.needle.50percent";
inline constexpr std::string_view gaugeHigh = "gauge.with.dots.needle.67percent";
inline constexpr std::string_view warning = "exclamationmark.triangle.fill";
inline constexpr std::string_view cpu = "cpu";
inline constexpr std::string_view sparkles = "sparkles";

// The outline of the named symbol, to be filled, inside the square `box`; an empty path
// for a name not drawn here.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace BarSymbols

// The main item's gauge: the needle at a third, a half or two thirds for ok, busy and
// overloaded, the warning triangle when critical, and at zero before the first sample.
std::string_view gaugeSymbol(std::optional<LoadLevel> level);
