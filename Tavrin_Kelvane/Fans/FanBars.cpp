#include "Tavrin_Kelvane/Fans/FanBars.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int entrySpacing = 3;
constexpr int barSteps = 1000;

QWidget* entry(const FanInfo& fan, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(entrySpacing);
    auto* row = new QHBoxLayout;
    const QString name = QString::fromStdString(FanTexts::fanName(fan));
    row->addWidget(new QLabel(name, box));
    row->addStretch(1);
    auto* speed = new QLabel(QString::fromStdString(formatRPM(fan.rpm)), box);
    // The desktop's sans fonts draw their digits at one width already.
    row->addWidget(speed);
    stack->addLayout(row);
    auto* bar = new QProgressBar(box);
    bar->setRange(0, barSteps);
    bar->setValue(static_cast<int>(std::lround(FanTexts::barValue(fan) * barSteps)));
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    bar->setAccessibleName(name);
    bar->setAccessibleDescription(QString::fromStdString(formatRPM(fan.rpm)));
    stack->addWidget(bar);
    auto* range = new SecondaryLabel(QString::fromStdString(FanTexts::rangeText(fan)), box);
    range->setFont(TavrinDesign::fontOfStyle(range->font(), TavrinDesign::TextStyle::caption));
    stack->addWidget(range);
    return box;
}

}  // namespace

FanBars::FanBars(QWidget* parent) : QWidget(parent) {
    entries_ = new QVBoxLayout(this);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(8);
}

void FanBars::setFans(const std::vector<FanInfo>& list) {
    if (list == list_) return;
    list_ = list;
    while (QLayoutItem* item = entries_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FanInfo& fan : list_) entries_->addWidget(entry(fan, this));
}
