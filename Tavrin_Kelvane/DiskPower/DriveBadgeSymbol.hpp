#pragma once
// The symbol of a disk that needs attention ("externaldrive.badge.exclamationmark"): an
// external drive with a round badge holding an exclamation mark at its top trailing corner.

#include <QPainterPath>
#include <QRectF>

QPainterPath driveBadgePath(const QRectF& box);
