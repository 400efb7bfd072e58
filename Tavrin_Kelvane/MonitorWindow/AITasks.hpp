#pragma once
// The AI processes running now as the monitor page lists them: at most five, one row per
// app (the first process of an app carries the others' CPU and memory), the busiest
// first. Each row's context menu has "Остановить", which stops that row's process with
// its children as the owner, then samples at once; a refused stop only beeps.

#include "Tavrin_Kelvane/MonitorWindow/Cards/ProcessRow.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <QWidget>

#include <map>
#include <vector>

class Monitor;
class QVBoxLayout;

namespace AITasks {

inline constexpr std::size_t shown = 5;

// The tasks grouped by app (Cards::groupedByApp), busiest first (equal shares keep their order), at most `shown`.
std::vector<ProcessSample> top(const std::vector<ProcessSample>& aiTasks);
// "42.5%".
std::string cpuText(double percent);

}  // namespace AITasks

// One task as a card's process row (its app's icon, its name, the "ИИ" tag) with its CPU
// share; right-click offers "Остановить".
class AITaskRow : public Cards::ProcessRow {
public:
    AITaskRow(const ProcessSample& task, Monitor& monitor, QWidget* parent = nullptr);
    void set(const ProcessSample& task);
    std::int32_t pid() const { return pid_; }
    QString valueText() const { return value(); }
    // What "Остановить" does.
    void stop();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Monitor& monitor_;
    std::int32_t pid_;
};

// The rows of the top tasks under an optional caption, updated in place by pid. Hidden
// while there are none.
class AITasksList : public QWidget {
public:
    AITasksList(Monitor& monitor, bool captioned, QWidget* parent = nullptr);
    void set(const std::vector<ProcessSample>& aiTasks);
    AITaskRow* row(std::int32_t pid) const;
    const std::vector<std::int32_t>& order() const { return order_; }

private:
    Monitor& monitor_;
    QVBoxLayout* rows_;
    std::vector<std::int32_t> order_;
    std::map<std::int32_t, AITaskRow*> views_;
};
