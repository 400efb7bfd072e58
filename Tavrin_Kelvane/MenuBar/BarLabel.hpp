#pragma once
// What one menu-bar item shows, built fresh from the monitor's state and the settings
// whenever either changes: a symbol alone, a title after a symbol icon, or a drawn
// image; and its tooltip.

#include <QImage>

#include <string>
#include <variant>

// A symbol alone, by its name (BarSymbols; symbolImage draws it).
struct SymbolContent {
    std::string symbol;
    bool operator==(const SymbolContent&) const = default;
};

// A text title after an icon, by the icon's symbol name.
struct TitleContent {
    std::string title;
    std::string icon;
    bool operator==(const TitleContent&) const = default;
};

// What stays readable where the tray gives the item less room than the whole label
// needs: a symbol, and the label's leading figure when one fits.
struct ShortLabel {
    std::string symbol;
    // Empty when the label has no figure of its own (a chart, the traffic rates).
    std::string figure;
    bool operator==(const ShortLabel&) const = default;
};

struct BarLabel {
    std::variant<SymbolContent, TitleContent, QImage> content;
    std::string tooltip;
    ShortLabel shortLabel;
};
