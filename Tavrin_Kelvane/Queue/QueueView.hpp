#pragma once
// The whole queue: what runs and waits now, the simulator devices, and the jobs that
// finished during the last week (the 30 newest) with how each ended. It follows the
// monitor while it is shown. The finished jobs are read again when the view is shown,
// when the tickets in the queue are others than before, or when a history file changed
// on disk (one stat of each per publish), not on every change of a running job's figures.

#include "Tavrin_Kelvane/Queue/FinishedRows.hpp"
#include "Tavrin_Kelvane/Queue/HistoryWatch.hpp"
#include "Platform/Clock.hpp"

#include <QDate>
#include <QPointer>
#include <QScrollArea>

#include <optional>
#include <string>
#include <vector>

class Monitor;
class QueueSection;
class QVBoxLayout;
class SimulatorList;
namespace QueueWidgets {
class WrapText;
}

class QueueView : public QScrollArea {
public:
    // With `sampleHistory` those records are shown in place of the stored ones.
    explicit QueueView(Monitor& monitor, std::optional<std::vector<QueueRecord>> sampleHistory = std::nullopt,
                       QWidget* parent = nullptr);

    // Counts the jobs' ages and the finished jobs' dates from `now` in place of the clock,
    // so a picture of the view looks the same whenever it is taken.
    void previewAt(Date now);

    QueueSection* section() const { return section_; }
    SimulatorList* simulators() const { return simulators_; }
    const std::vector<QueueRecord>& history() const { return history_; }
    const std::vector<FinishedRows::Row>& finishedRows() const { return finished_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshLater();
    void refresh(bool reload);
    void setFinished(std::vector<FinishedRows::Row> rows);
    QWidget* finishedRow(const FinishedRows::Row& row, QWidget* parent);

    QPointer<Monitor> monitor_;
    std::optional<std::vector<QueueRecord>> sampleHistory_;
    std::vector<QueueRecord> history_;
    std::vector<FinishedRows::Row> finished_;
    std::optional<std::vector<std::string>> ids_;  // of the queue the history was read for
    std::optional<QDate> finishedDay_;             // the day the finished rows were made on
    HistoryWatch watch_;
    bool pending_ = false;
    std::optional<Date> previewNow_;

    QueueSection* section_ = nullptr;
    QueueWidgets::WrapText* emptyQueue_ = nullptr;
    QWidget* simulatorsBox_ = nullptr;
    SimulatorList* simulators_ = nullptr;
    QueueWidgets::WrapText* noHistory_ = nullptr;
    QWidget* finishedBox_ = nullptr;
    QVBoxLayout* finishedLayout_ = nullptr;
};
