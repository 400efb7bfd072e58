#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <QPointer>
#include <QVBoxLayout>

CleanupSection::CleanupSection(Monitor& monitor, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<CleanupModel>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<Monitor> owner(&monitor);
    layout->addWidget(new CleanupView(
        *model_,
        [this] {
            if (QWidget* shown = window()) shown->close();
        },
        [owner] {
            if (owner) MainWindow::show(*owner, MainSection::uninstall);
        },
        Language::current(), this));
    model_->measure();
}

CleanupSection::~CleanupSection() = default;
