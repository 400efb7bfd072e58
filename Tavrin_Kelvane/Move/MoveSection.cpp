/*
 * Puts the move view into a plain widget with no margins, so that the view fills the whole
 * section.
 */
#include "Tavrin_Kelvane/Move/MoveSection.hpp"

#include "Tavrin_Kelvane/Move/MoveView.hpp"

#include <QVBoxLayout>

QWidget* makeMoveSection(MoveModel& model, std::function<void()> close, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MoveView(model, std::move(close), section));
    return section;
}
