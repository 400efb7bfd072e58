#pragma once
// The widgets under a root that are of one kind, in the order findChildren walks them. A
// view class without its own meta-object cannot be told apart by findChildren<T>, which
// would take any widget for it; dynamic_cast can.

#include <QWidget>

#include <vector>

template <class Kind> std::vector<Kind*> widgetsOfKind(const QObject& root) {
    std::vector<Kind*> found;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (auto* of = dynamic_cast<Kind*>(widget)) found.push_back(of);
    return found;
}
