#pragma once
// The symbols of the settings tabs, the AI pane, the palette and the tour, drawn as vector
// outlines: the menu-bar rectangle, the bell with a badge, sparkles, the filled check in a
// disc, the dashed circle, the magnifying glass, the struck-through eye. Other names come from the popover frame's
// drawings (FrameSymbols.hpp).

#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <string_view>

namespace SettingsSymbols {

// The outline of the named symbol, to be filled, inside `box`; empty for a name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

// The symbol as an icon `side` points square in `color`, at the widget's resolution.
QIcon icon(std::string_view name, const QColor& color, int side, const QWidget& widget);

// The named symbol in a tint resolved against the widget's palette, `side` points square,
// centred in the widget.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view name, Tint tint, int side, QWidget* parent);
    void setSymbol(std::string_view name, Tint tint);
    // Drawn in the palette's accent (highlight) colour instead of the tint.
    void useAccent() { accent_ = true; update(); }
    std::string_view name() const { return name_; }
    Tint tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string_view name_;
    Tint tint_;
    int side_;
    bool accent_ = false;
};

}  // namespace SettingsSymbols
