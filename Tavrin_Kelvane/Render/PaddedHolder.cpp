/*
 * The constructor's box layout carries the padding, and each view placed later joins that same
 * layout, below those already there.
 */
#include "Tavrin_Kelvane/Render/PaddedHolder.hpp"

#include <QVBoxLayout>

namespace Render {

PaddedHolder::PaddedHolder(int padding) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void PaddedHolder::place(QWidget* view) {
    view->setParent(this);
    layout()->addWidget(view);
}

}  // namespace Render
