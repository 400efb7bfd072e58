#pragma once
// The named colours the cards draw marks, dots and bars in, resolved against the palette
// of the widget that paints them so light and dark follow the window.

#include <QColor>

class QPalette;

namespace Cards {

enum class CardColor {
    blue, red, green, orange, teal, indigo, pink, purple,
    cache,      // grey at half strength: the file cache
    idle,       // the secondary foreground at 0.4: idle time
    unknown,    // the secondary foreground at 0.5: a disk that gave no full answer
};

QColor resolve(CardColor color, const QPalette& palette);

}  // namespace Cards
