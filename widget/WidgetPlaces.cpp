/*
 * Walks the offered sizes in order, stacking their frames down columns from the right, until it
 * reaches the wanted one.
 */
#include "widget/WidgetPlaces.hpp"

#include "TavrinDesign/InsideRoom.hpp"

#include <algorithm>

namespace WidgetPlaces {

QRect place(LoadWidget::Family family, QRect area) {
    const int top = area.top() + margin;
    // QRect::bottom() is top + height − 1, hence the 1: an area from 0 of height 1080 gives 1056.
    const int foot = area.bottom() + 1 - margin;
    int right = area.right() + 1 - margin;  // the column's right edge
    int columnWidth = 0;
    int y = top;
    for (const LoadWidget::Family f : LoadWidget::families) {
        const LoadWidget::Size size = LoadWidget::size(f);
        // A column's first frame is never moved on, however tall.
        if (columnWidth > 0 && y + size.height > foot) {
            right -= columnWidth + gap;
            columnWidth = 0;
            y = top;
        }
        const QRect frame(right - size.width, y, size.width, size.height);
        if (f == family) return TavrinDesign::insideRoom(frame, area);
        y += size.height + gap;
        columnWidth = std::max(columnWidth, size.width);
    }
    return {};  // every family is one of those offered
}

}  // namespace WidgetPlaces
