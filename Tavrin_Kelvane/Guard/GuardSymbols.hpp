#pragma once
// The symbols of the overload guard's views, drawn here as small outlines (the desktop
// has no images for these names): the tortoise of slowed processes, the paused circle of
// a paused tree, the locked shield of a feature that needs the privileged helper and of a
// tunnel connection, and the solid one of a tunnel that is up.
// Each is looked up by its symbol name.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace GuardSymbols {

inline constexpr std::string_view tortoise = "tortoise";
inline constexpr std::string_view pauseCircle = "pause.circle";
inline constexpr std::string_view lockShield = "lock.shield";
inline constexpr std::string_view lockShieldFill = "lock.shield.fill";

// The outline of the named symbol, to be filled, inside the square `box`; an empty path
// for a name not drawn here.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace GuardSymbols
