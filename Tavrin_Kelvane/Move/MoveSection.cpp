#include "Tavrin_Kelvane/Move/MoveSection.hpp"

#include "Tavrin_Kelvane/Move/MoveView.hpp"
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"

#include <QVBoxLayout>

QWidget* makeMoveSection(const MoveWindowController& window, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* model = new MoveModel(window.model().options());
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    // The section has nothing to close: "Готово" leaves it as it is.
    auto* view = new MoveView(*model, {}, section);
    model->setParent(view);  // the model goes after the view that draws it
    layout->addWidget(view);
    model->refresh();
    return section;
}
