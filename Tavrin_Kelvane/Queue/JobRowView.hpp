#pragma once
// One job of the job list: its state symbol, name and status on one line with the
// controls that fit its state, and the reason it waits below. A row keeps its widgets
// while its ticket stays in the list and only changes what changed, so an open stop
// confirmation survives the minutes ticking on.

#include "Tavrin_Kelvane/Queue/JobRows.hpp"

#include <QWidget>

class MoveJobMenu;
class QHBoxLayout;
class StopJobButton;
namespace QueueWidgets {
class LineText;
class SymbolButton;
class SymbolView;
class WrapText;
}  // namespace QueueWidgets

class JobRowView : public QWidget {
public:
    JobRowView(const JobRows::Row& row, QWidget* parent);
    void set(const JobRows::Row& row);
    const JobRows::Row& row() const { return row_; }

    StopJobButton* stopButton() const { return stop_; }
    MoveJobMenu* moveMenu() const { return move_; }
    QueueWidgets::SymbolButton* runNowButton() const { return runNow_; }
    QueueWidgets::SymbolButton* removeButton() const { return remove_; }

private:
    void setControls(const JobRows::Row& row);
    void setStatus(const JobRows::Row& row);

    JobRows::Row row_;
    QHBoxLayout* line_ = nullptr;
    QueueWidgets::SymbolView* symbol_ = nullptr;
    QueueWidgets::LineText* name_ = nullptr;
    QWidget* status_ = nullptr;
    QueueWidgets::SymbolView* statusSymbol_ = nullptr;
    QueueWidgets::LineText* statusText_ = nullptr;
    QueueWidgets::LineText* lost_ = nullptr;
    StopJobButton* stop_ = nullptr;
    MoveJobMenu* move_ = nullptr;
    QueueWidgets::SymbolButton* runNow_ = nullptr;
    QueueWidgets::SymbolButton* remove_ = nullptr;
    QueueWidgets::WrapText* reason_ = nullptr;
    bool built_ = false;
};
