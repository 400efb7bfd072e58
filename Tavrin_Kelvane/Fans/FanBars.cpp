#include "Tavrin_Kelvane/Fans/FanBars.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

std::string wholeGrouped(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return "—";
    return QLocale().toString(static_cast<qlonglong>(std::trunc(value))).toStdString();
}

}  // namespace

std::string fanTitle(int id) { return "Вентилятор " + std::to_string(static_cast<long long>(id) + 1); }

double fanBarValue(const FanInfo& fan) {
    if (!(fan.minRPM < fan.maxRPM)) return 0;
    const double value = (fan.rpm - fan.minRPM) / (fan.maxRPM - fan.minRPM);
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

std::string fanRangeText(const FanInfo& fan) {
    return "\u2066" + wholeGrouped(fan.minRPM) + "–" + wholeGrouped(fan.maxRPM) + "\u2069 об/мин";
}

class FanBars::Entry : public QWidget {
public:
    explicit Entry(QWidget* parent) : QWidget(parent) {
        using namespace TavrinDesign;
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto* line = new QHBoxLayout;
        title_ = new QLabel(this);
        speed_ = new QueueWidgets::LineText(QString(), font(), Tint::primary, false, true, this);
        line->addWidget(title_);
        line->addStretch(1);
        line->addWidget(speed_);
        stack->addLayout(line);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        bar_->setFixedHeight(6);
        stack->addWidget(bar_);
        range_ = new QueueWidgets::LineText(QString(), fontOfStyle(font(), TextStyle::caption), Tint::secondary,
                                            false, true, this);
        stack->addWidget(range_);
    }
    void set(const FanInfo& fan) {
        const QString title = QString::fromStdString(fanTitle(fan.id));
        title_->setText(title);
        speed_->setText(QString::fromStdString(formatRPM(fan.rpm)));
        bar_->setValue(static_cast<int>(std::lround(fanBarValue(fan) * 1000)));
        bar_->setAccessibleName(title);
        bar_->setAccessibleDescription(QString::fromStdString(formatRPM(fan.rpm)));
        range_->setText(QString::fromStdString(fanRangeText(fan)));
    }

private:
    QLabel* title_ = nullptr;
    QueueWidgets::LineText* speed_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QueueWidgets::LineText* range_ = nullptr;
};

FanBars::FanBars(QWidget* parent) : QWidget(parent) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
}

void FanBars::set(const std::vector<FanInfo>& fans) {
    std::map<int, Entry*> kept;
    for (const FanInfo& fan : fans) {
        if (kept.count(fan.id)) continue;
        Entry* entry = nullptr;
        if (auto found = entries_.find(fan.id); found != entries_.end()) {
            entry = found->second;
            entries_.erase(found);
        } else {
            entry = new Entry(this);
        }
        entry->set(fan);
        kept[fan.id] = entry;
        stack_->removeWidget(entry);
        stack_->addWidget(entry);
        entry->show();
    }
    for (auto& [id, gone] : entries_) delete gone;
    entries_ = std::move(kept);
}
