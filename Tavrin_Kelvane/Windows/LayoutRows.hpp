#pragma once
// Emptying a stack of rows that are drawn anew: each row leaves the window at once and is
// deleted after the current event, since a row's own button may be what asked for the redraw.

#include <QLayout>
#include <QWidget>

inline void removeRowsLater(QLayout& rows) {
    while (QLayoutItem* item = rows.takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
}
