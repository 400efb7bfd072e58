#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"

#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"

#include <QVBoxLayout>

FanControlBlock::FanControlBlock(const FanController& fans, bool /*settingsLink*/, QWidget* parent)
    : QWidget(parent), fans_(fans) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Without a ready helper there is no choice to offer, and no settings link either.
    helperLine_ = new HelperNeededLine(fans_, QStringLiteral("Чтобы управлять вентиляторами, нужен помощник Kelvane."), this);
    layout->addWidget(helperLine_);
}

void FanControlBlock::refresh() { helperLine_->refresh(); }
