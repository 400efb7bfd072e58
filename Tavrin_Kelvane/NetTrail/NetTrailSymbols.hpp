#pragma once
// The network-trail window's symbols, drawn as vector outlines and looked up by name: the
// settings menu's "ellipsis.circle", the off page's "eye", "lock", "calendar" and
// "sparkles", and the expected owner's "checkmark"; other names as the internet guard
// draws them.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace NetTrailSymbols {

// The outline of the named symbol, to be filled, inside the square `box`.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace NetTrailSymbols
