#pragma once
// Menu-bar images are templates: only their alpha counts, and the panel that shows them
// decides the colour. This gives one in the panel's foreground colour.

#include <QColor>
#include <QImage>

// `image` with every pixel in `foreground`, as opaque as the pixel was (times the
// colour's own alpha); the size and device pixel ratio are kept.
QImage templateImage(const QImage& image, const QColor& foreground);
