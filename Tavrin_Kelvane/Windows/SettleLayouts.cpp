#include "Tavrin_Kelvane/Windows/SettleLayouts.hpp"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

int depthBelow(const QWidget& widget, const QWidget& window) {
    int depth = 0;
    for (const QWidget* up = &widget; up && up != &window; up = up->parentWidget()) ++depth;
    return depth;
}

}  // namespace

void settleLayouts(QWidget& window) {
    std::vector<std::pair<int, QWidget*>> laidOut;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->layout() && !widget->isHidden()) laidOut.emplace_back(depthBelow(*widget, window), widget);
    // A layout that takes in its widgets' sizes tells its own widget's parent: the
    // innermost go first, so each layout around them measures what is there now.
    std::stable_sort(laidOut.begin(), laidOut.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, widget] : laidOut) widget->layout()->activate();
    if (window.layout()) window.layout()->activate();
}
