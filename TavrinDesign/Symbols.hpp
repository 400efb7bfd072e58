// The design system's small symbols, drawn as outlines: a filled shape with its mark
// cut out of it, so the window shows through the mark, or an empty ring (`circle`).
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace TavrinDesign {

enum class Symbol {
    checkmarkCircleFill,
    exclamationmarkTriangleFill,
    exclamationmarkCircleFill,
    xmarkOctagonFill,
    xmarkCircleFill,
    circleFill,
    circle,
};

// The symbol's outline filling a square box.
QPainterPath symbolPath(Symbol symbol, const QRectF& box);

}  // namespace TavrinDesign
