#pragma once
// The symbols the cards draw by name: the rate arrows, battery levels and peripherals,
// drawn here as small outlines to be filled; other names come from the popover's
// drawings. A name drawn nowhere gives an empty path.

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

namespace Cards {

QPainterPath cardSymbolPath(std::string_view name, const QRectF& box);

// A symbol `side` points square in a colour, or in the secondary foreground without one.
class CardSymbol : public QWidget {
public:
    CardSymbol(int side, QWidget* parent);
    void set(std::string_view name, std::optional<CardColor> color);
    const std::string& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    std::optional<CardColor> color_;
};

}  // namespace Cards
