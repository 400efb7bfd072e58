#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"

#include <QVBoxLayout>

UninstallSection::UninstallSection(UninstallModel::Options options, QWidget* parent)
    : QWidget(parent), model_(new UninstallModel(std::move(options), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // "Готово" has no window of its own to close here.
    view_ = new UninstallView(*model_, [] {}, {}, this);
    layout->addWidget(view_);
    model_->begin(std::nullopt, std::nullopt, false);
}

UninstallSection::~UninstallSection() { delete view_; }
