/*
 * Builds a plain line frame, owned by its parent, coloured through a palette role.
 */
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"

#include <QFrame>

QFrame* horizontalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
