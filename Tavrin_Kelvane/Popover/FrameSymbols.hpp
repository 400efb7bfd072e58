#pragma once
// The popover frame's symbols, drawn as vector outlines and looked up by their symbol names:
// the settings gear, the back chevron, the queue list, the external drive and the drive
// that is away. Names drawn elsewhere (the monitor page's, the system section's, the queue
// views', the menu bar's and the design system's warning triangle) come from there.

#include "TavrinDesign/PaintCache.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <string_view>

namespace FrameSymbols {

// The outline of the named symbol, to be filled, inside the square `box`; empty for a
// name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

// The named symbol as a button's icon, `side` points square at the widget's resolution,
// in the tint resolved against the widget's palette; chevrons turn with a right-to-left
// widget.
QIcon icon(std::string_view name, Tint tint, int side, const QWidget& widget);

// The named symbol in a colour resolved against the widget's palette when it paints,
// `side` points square and centred in the widget's height.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view name, Tint tint, int side, QWidget* parent);
    void setSymbol(std::string_view name) { name_ = name; update(); }
    std::string_view name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string_view name_;
    Tint tint_;
    int side_;
    TavrinDesign::PaintCache picture_;
};

}  // namespace FrameSymbols
