#pragma once
// The heavy programs of the popover: a header ("Тяжёлые программы", with the owner's
// order on the apps page) and one row per app, refilled in place by bundle path with
// each snapshot while the block is visible. The load page shows the three heaviest user
// apps by impact; the apps page six apps of any kind in the stored order. This program
// is never listed. With nothing to list the block is empty.

#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"

#include <QWidget>

#include <memory>
#include <string>

class AppActions;
class HeavyProgramRow;
class Monitor;
class QLabel;
class QToolButton;
class QVBoxLayout;
template <class Row> class KeyedRows;

class HeavyProgramsBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 4;

    // Follows the monitor's snapshots; `layout` is loadPageLayout or appsPageLayout.
    HeavyProgramsBlock(Monitor& monitor, HeavyProgramsLayout layout, QWidget* parent = nullptr);
    ~HeavyProgramsBlock() override;

    // Shows these apps now (the snapshot's list, before filtering and sorting).
    void setApps(const std::vector<AppGroup>& apps);

    // The order in force: the stored one with the sort choice, else impact.
    AppSort sort() const { return sort_; }
    // The owner picks an order: stored at once, the list sorted again.
    void choose(AppSort sort);

    std::vector<HeavyProgramRow*> rows() const;
    HeavyProgramRow* row(const std::string& bundlePath) const;
    // The sort choice, when shown.
    QToolButton* sortChoice() const { return sortChoice_; }
    // The line an empty list shows where the layout says so; none otherwise.
    QLabel* emptyLine() const { return empty_; }

private:
    void showChoice();

    Monitor& monitor_;
    HeavyProgramsLayout layout_;
    AppSort sort_ = AppSort::impact;
    std::vector<AppGroup> apps_;
    QWidget* content_ = nullptr;
    QToolButton* sortChoice_ = nullptr;
    QLabel* empty_ = nullptr;
    std::unique_ptr<KeyedRows<HeavyProgramRow>> rows_;
};
