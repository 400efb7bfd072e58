#pragma once
// A menu-bar item's content drawn into one image: black marks on a transparent ground
// at twice the resolution, 20 points high. Only the image's alpha counts: the item
// takes its own foreground colour (see templateImage).

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"

#include <QImage>

#include <optional>
#include <string_view>
#include <vector>

inline constexpr double menuBarHeight = 20;
inline constexpr double menuBarScale = 2;
// Between the gauge and the parts, and between parts.
inline constexpr double menuBarSpacing = 7;

// The gauge of `level` (none: no gauge), then each part in order, centred vertically,
// as wide as they need. An empty image when it cannot be drawn.
QImage menuBarImage(std::optional<LoadLevel> level, const std::vector<BarPart>& parts);

// The named symbol alone (BarSymbols) in the same kind of image.
QImage symbolImage(std::string_view name);

// The named symbol with a title after it (the main item's title form) in the same kind of
// image, the two `menuBarSpacing` apart.
QImage titleImage(std::string_view icon, const QString& title);

// A label as one image: a drawn image as it is, a symbol alone, or a title after its icon.
QImage labelImage(const BarLabel& label);
