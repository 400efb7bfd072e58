#pragma once
// The look of a terminal window's panes: framed cards with margins, rounded corners,
// borders and headers, or flat panes with thin dividers; dimming of the panes without
// the focus. Read from the settings document; the renderer may force frames on or off.

#include "Platform/UserDefaults.hpp"

#include <QColor>

#include <optional>

struct TerminalFrames {
    bool framesEnabled = true;
    bool dimInactive = true;

    // `terminalFrames` and `terminalDimInactive`; anything but a stored flag counts as on.
    static TerminalFrames read(const UserDefaults& defaults, std::optional<bool> framesOverride = std::nullopt);

    int paneInsetX() const { return framesEnabled ? 12 : 5; }
    int paneInsetY() const { return framesEnabled ? 8 : 2; }
    int frameRadius() const { return framesEnabled ? 8 : 0; }
    int dividerWidth() const { return framesEnabled ? 8 : 1; }
    static constexpr int headerHeight = 26;
};

// `a` blended towards `b` by `fraction`.
QColor blendColor(const QColor& a, const QColor& b, double fraction);
// 0.2126·red + 0.7152·green + 0.0722·blue below 0.5.
bool isDarkColor(const QColor& color);
