#pragma once
// The monitor page's side column: the fans (while the shown sample lists one, or the fan
// helper is ready), the AI card (the live queue, or "Очередь пуста", and the AI processes
// of the shown sample) and the health button while the shown sample has a health score.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <QWidget>

class AITasksList;
class HealthButton;
class Monitor;
class ModuleCardContent;
class OverviewCard;
class QueueSection;
class QAbstractButton;
class QFont;
struct MetricHistory;
namespace QueueWidgets {
class LineText;
}

class SideColumn : public QWidget {
public:
    static constexpr int columnWidth = 300;
    // Its width beside the list: 300 at the default text size, larger in proportion to a
    // larger text, so its lines stay whole.
    static int widthFor(const QFont& font);

    SideColumn(Monitor& monitor, QWidget* parent = nullptr);
    void present(const VantorSnapshot& shown, const MetricHistory& history);

    const OverviewCard* fansCard() const { return fans_; }
    QAbstractButton* queueHeader() const { return header_; }
    const QueueSection* queue() const { return queue_; }
    const QueueWidgets::LineText* emptyQueue() const { return empty_; }
    const AITasksList* tasks() const { return tasks_; }
    const HealthButton* healthButton() const { return health_; }

private:
    Monitor& monitor_;
    OverviewCard* fans_;
    ModuleCardContent* fansContent_ = nullptr;
    QAbstractButton* header_;
    QueueSection* queue_;
    QueueWidgets::LineText* empty_;
    AITasksList* tasks_;
    HealthButton* health_;
};
