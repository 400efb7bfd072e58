#pragma once
// Sixteen places a window can be put in within a screen area, and the zone the pointer
// picks at a screen edge or corner. The top zones start at the area's minimum y.

#include "VantorCore/Companion/ScreenRect.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <array>
#include <optional>
#include <string_view>

enum class WindowZone {
    leftHalf, rightHalf, topHalf, bottomHalf, topLeft, topRight, bottomLeft, bottomRight,
    leftThird, centerThird, rightThird, leftTwoThirds, rightTwoThirds, maximize, almostMaximize, center,
};

namespace WindowZones {

inline constexpr std::array<WindowZone, 16> allCases{
    WindowZone::leftHalf,      WindowZone::rightHalf,      WindowZone::topHalf,     WindowZone::bottomHalf,
    WindowZone::topLeft,       WindowZone::topRight,       WindowZone::bottomLeft,  WindowZone::bottomRight,
    WindowZone::leftThird,     WindowZone::centerThird,    WindowZone::rightThird,  WindowZone::leftTwoThirds,
    WindowZone::rightTwoThirds, WindowZone::maximize,      WindowZone::almostMaximize, WindowZone::center};

// The window's rectangle in `zone` of `area`, each value rounded to a whole number
// (halves away from zero). Only `center` reads the current size: the window keeps it,
// shrunk to fit, and is centred.
ScreenRect frame(WindowZone zone, const ScreenRect& area, ScreenSize current);

// The zone the pointer selects in the edge bands (`margin` thick) and corners (`corner`
// long) of `screen`; none inside, in the middle of the bottom edge, or more than one
// point outside the screen.
std::optional<WindowZone> snapZone(ScreenPoint pointer, const ScreenRect& screen, double margin, double corner);

}  // namespace WindowZones

std::string_view rawValue(WindowZone zone);
// Exactly a zone's name, case-sensitive; anything else is absent.
std::optional<WindowZone> windowZoneFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const WindowZone& zone);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, WindowZone& zone);
