#pragma once
// The size the settings window gives a pane's content.

#include <QSize>

#include <optional>

namespace SettingsFit {

inline constexpr int minimumWidth = 680;
inline constexpr int minimumHeight = 200;
// Room kept free under the screen's usable height.
inline constexpr int screenMargin = 120;
// The height a window without any screen is held to.
inline constexpr int heightWithoutScreen = 680;

// The content size for a pane whose content asks for `natural`, on a screen whose usable
// height is `screenHeight` (none: no screen at all). At least 680 wide; at least 200 high
// and at most the screen's height less 120 (between 200 and 680 without a screen).
QSize contentSize(QSize natural, std::optional<int> screenHeight);

}  // namespace SettingsFit
