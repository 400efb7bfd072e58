// The design system's small filled symbols, drawn as outlines: a shape with its mark
// cut out of it, so the window shows through the mark.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace TavrinDesign {

enum class Symbol { checkmarkCircleFill, exclamationmarkTriangleFill, xmarkOctagonFill, circleFill };

// The symbol's outline filling a square box.
QPainterPath symbolPath(Symbol symbol, const QRectF& box);

}  // namespace TavrinDesign
