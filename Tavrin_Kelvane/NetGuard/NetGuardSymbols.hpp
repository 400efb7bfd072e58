#pragma once
// The internet guard's symbols, drawn here as vector outlines and looked up by the names
// its summary gives: pause, pin, the branch to a backup link, no Wi-Fi, the network; the
// warning and the checkmark come from the queue's symbols.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace NetGuardSymbols {

// The outline of the named symbol, to be filled, inside the square `box`; an empty path
// for a name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace NetGuardSymbols
