#pragma once
// The dial's layout for an offered size: the centred square, the ring width, the
// rectangles of its layers and the widths of its strokes. Lengths in points.

#include <QRectF>
#include <QSizeF>

namespace TavrinDesign {

struct DialGeometry {
    QRectF square;        // s × s, centred in the offered rectangle
    double side = 0;      // s
    double ring = 0;      // w = 0.1 × s, the width of the arc stroke
    QRectF ticksRect;     // the square inset by 1.9 × w
    QRectF arcRect;       // the square inset by w / 2: the track's and value arc's circle
    double tickWidth = 0;
    double markerLength = 0;
    double markerWidth = 0;
    double endsInset = 0;  // horizontal inset of the bound texts

    // The arc from the start of the sweep to `fraction` of it, in Qt's angles.
    double arcStartQt() const;
    double arcSpanQt(double fraction) const;
};

DialGeometry dialGeometry(const QSizeF& offered);

}  // namespace TavrinDesign
