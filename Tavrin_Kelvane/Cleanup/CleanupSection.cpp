/*
 * Hosts one CleanupView, edge to edge, over a model it only points to, so the model must outlive
 * the section.
 */
#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <QPointer>
#include <QVBoxLayout>

CleanupSection::CleanupSection(CleanupModel& model, Monitor& monitor, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(&model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The guarded pointer turns null with the monitor, so a late click on the uninstaller link
    // does nothing.
    QPointer<Monitor> owner(&monitor);
    layout->addWidget(new CleanupView(
        *model_,
        std::move(close),
        [owner] {
            if (owner) MainWindow::show(*owner, MainSection::uninstall);
        },
        Language::current(), this));
}
