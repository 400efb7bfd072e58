/*
 * Keeps the latest app list and the order in force, and derives the visible rows from the two.
 * Snapshots reach setApps through a follower; it filters and sorts the list for the layout and
 * gives the result to keyed rows. Choosing an order stores it and runs setApps again on the kept
 * list, so the rows change without waiting for a snapshot. The sort button and the empty line
 * exist only where the layout asks for them, and their pointers are null otherwise.
 */
#include "Tavrin_Kelvane/Apps/HeavyProgramsBlock.hpp"

#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramRow.hpp"
#include "Tavrin_Kelvane/Apps/KeyedRows.hpp"
#include "Tavrin_Kelvane/Apps/SnapshotFollower.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The menu lists the orders in this sequence; an order left out here could not be picked.
constexpr AppSort allSorts[] = {AppSort::impact, AppSort::cpu,  AppSort::memory, AppSort::real,
                                AppSort::privateMemory, AppSort::disk, AppSort::name};

}  // namespace

HeavyProgramsBlock::HeavyProgramsBlock(Monitor& monitor, HeavyProgramsLayout layout, QWidget* parent)
    : QWidget(parent), monitor_(monitor), layout_(layout) {
    // Without the sort button the order stays at impact, whatever is stored.
    if (layout_.showSort) sort_ = storedAppSort();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new SecondaryLabel(QStringLiteral("Тяжёлые программы"), content_);
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    header->addWidget(title);
    header->addStretch(1);
    if (layout_.showSort) {
        sortChoice_ = new QToolButton(content_);
        sortChoice_->setAutoRaise(true);
        sortChoice_->setPopupMode(QToolButton::InstantPopup);
        sortChoice_->setAccessibleName(QStringLiteral("Сортировка"));
        sortChoice_->setToolTip(QString::fromStdString(appSortHelp()));
        auto* menu = new QMenu(sortChoice_);
        auto* group = new QActionGroup(menu);
        for (AppSort sort : allSorts) {
            QAction* action = menu->addAction(QString::fromStdString(appSortTitle(sort)));
            action->setCheckable(true);
            action->setData(static_cast<int>(sort));
            // An action group is exclusive by default, so the entries behave like radio buttons.
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, sort] { choose(sort); });
        }
        sortChoice_->setMenu(menu);
        header->addWidget(sortChoice_);
        showChoice();
    }
    column->addLayout(header);
    if (layout_.sayWhenEmpty) {
        empty_ = new SecondaryLabel(QStringLiteral("Сейчас ни одна программа не нагружает Mac"), content_);
        empty_->setWordWrap(true);
        empty_->hide();
        column->addWidget(empty_);
    }
    rows_ = std::make_unique<KeyedRows<HeavyProgramRow>>(column, 1);
    // Hidden until the first list arrives, so the header never stands alone before that.
    content_->hide();
    // Made after the rows and the empty line, which setApps uses.
    new SnapshotFollower(*this, monitor_, [this](const VantorSnapshot& snapshot) { setApps(snapshot.apps); });
}

// Defined where KeyedRows is complete, as the unique_ptr needs to delete it.
HeavyProgramsBlock::~HeavyProgramsBlock() = default;

void HeavyProgramsBlock::setApps(const std::vector<AppGroup>& apps) {
    // The whole list is kept, not just the rows shown, because another order can bring in other
    // apps: the six largest by memory need not be the six busiest.
    apps_ = apps;
    const std::vector<AppGroup> shown = heavyPrograms(apps_, layout_, sort_);
    AppActions& actions = AppActions::of(monitor_);
    rows_->show(
        shown, [](const AppGroup& app) { return app.bundlePath; },
        [this, &actions](const AppGroup& app) { return new HeavyProgramRow(app, actions, content_); },
        [this](HeavyProgramRow& row, const AppGroup& app) { row.set(app, sort_); });
    if (empty_) empty_->setVisible(shown.empty());
    // With no apps to show, a null empty_ hides the header too, while an existing one keeps the
    // header above its line.
    content_->setVisible(!shown.empty() || empty_);
}

void HeavyProgramsBlock::choose(AppSort sort) {
    sort_ = sort;
    // A failed save only beeps; the new order still applies to this block.
    if (!storeAppSort(sort)) monitor_.beep();
    showChoice();
    // Passing the member makes the assignment in setApps a self-assignment, which leaves a vector
    // unchanged.
    setApps(apps_);
}

void HeavyProgramsBlock::showChoice() {
    // choose can also be called on a block without the sort button.
    if (!sortChoice_) return;
    sortChoice_->setText(QString::fromStdString(appSortTitle(sort_)));
    // Setting the check mark in code does not emit triggered, so this cannot call choose again.
    for (QAction* action : sortChoice_->menu()->actions()) action->setChecked(action->data().toInt() == static_cast<int>(sort_));
}

std::vector<HeavyProgramRow*> HeavyProgramsBlock::rows() const { return rows_->rows(); }

HeavyProgramRow* HeavyProgramsBlock::row(const std::string& bundlePath) const { return rows_->find(bundlePath); }
