/*
 * Keeps one row widget per fan id and reuses it while that fan stays in the list. setFans()
 * compares, moves, creates and deletes rows; each row then formats its own fan through FanTexts.
 * The id map owns no order: the layout does, and it is rebuilt on each change.
 */
#include "Tavrin_Kelvane/Fans/FanBars.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int entrySpacing = 3;
constexpr int fanSpacing = 8;
// QProgressBar counts in whole numbers, so the 0-1 share is scaled: 0.4567 becomes step 457.
constexpr int barSteps = 1000;

}  // namespace

class FanBars::Entry : public QWidget {
public:
    explicit Entry(QWidget* parent) : QWidget(parent) {
        using namespace TavrinDesign;
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(entrySpacing);
        auto* line = new QHBoxLayout;
        title_ = new QLabel(this);
        speed_ = new QueueWidgets::LineText(QString(), font(), Tint::primary, false, true, this);
        line->addWidget(title_);
        line->addStretch(1);
        line->addWidget(speed_);
        stack->addLayout(line);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, barSteps);
        bar_->setTextVisible(false);
        bar_->setFixedHeight(6);
        stack->addWidget(bar_);
        range_ = new QueueWidgets::LineText(QString(), fontOfStyle(font(), TextStyle::caption), Tint::tertiary,
                                            false, true, this);
        stack->addWidget(range_);
    }
    // Refills all the parts of the row, so a reused row keeps nothing of the earlier reading. The
    // bar has no text of its own, hence the accessible name and speed.
    void set(const FanInfo& fan) {
        const QString title = QString::fromStdString(FanTexts::fanName(fan));
        const QString speed = QString::fromStdString(formatRPM(fan.rpm));
        title_->setText(title);
        speed_->setText(speed);
        bar_->setValue(static_cast<int>(std::lround(FanTexts::barValue(fan) * barSteps)));
        bar_->setAccessibleName(title);
        bar_->setAccessibleDescription(speed);
        range_->setText(QString::fromStdString(FanTexts::rangeText(fan)));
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
    stack_->setSpacing(fanSpacing);
}

// Going from fans 0, 1 to fans 1, 2 moves row 1 into `kept`, makes row 2 and deletes row 0.
void FanBars::setFans(const std::vector<FanInfo>& list) {
    if (list == list_) return;
    list_ = list;
    std::map<int, Entry*> kept;
    for (const FanInfo& fan : list_) {
        // A repeated id shows its first entry only.
        if (kept.count(fan.id)) continue;
        Entry* entry = nullptr;
        if (auto found = entries_.find(fan.id); found != entries_.end()) {
            entry = found->second;
            // Taken out of the old map, so that what remains there after the loop is exactly the
            // rows to delete.
            entries_.erase(found);
        } else {
            entry = new Entry(this);
        }
        entry->set(fan);
        kept[fan.id] = entry;
        // Removing and adding again puts a kept row at the end, which leaves the layout in the
        // list's order.
        stack_->removeWidget(entry);
        stack_->addWidget(entry);
        // A child created after its parent is on screen stays hidden until shown.
        entry->show();
    }
    for (auto& [id, gone] : entries_) delete gone;
    entries_ = std::move(kept);
}
