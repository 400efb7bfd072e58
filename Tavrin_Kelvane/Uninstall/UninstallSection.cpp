/*
 * Puts one view in a layout without margins; the empty hooks make the view fall back to the
 * default dialogs and reveal action.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"

#include <QVBoxLayout>

UninstallSection::UninstallSection(UninstallModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(&model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new UninstallView(*model_, std::move(close), {}, this);
    layout->addWidget(view_);
}
