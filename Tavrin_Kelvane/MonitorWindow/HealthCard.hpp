#pragma once
// The health module's card: the health score in a ring beside the load level and, once
// the assistant link is ready, what AI may run in parallel; what lowers the health; the
// live AI queue; and the AI processes with their totals. Redrawn in place by present().

#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QWidget>

#include <optional>
#include <string>

class AITasksList;
class HealthLevelDot;
class Monitor;
class QueueSection;
class QVBoxLayout;
class Section;
namespace QueueWidgets {
class LineText;
class WrapText;
}  // namespace QueueWidgets
namespace TavrinDesign {
class TavrinDial;
}

namespace HealthTexts {

// The advice line: the parallel jobs and build threads, or, with no parallel jobs, the
// sentence that says not to start new heavy jobs.
std::string advice(const Assessment& assessment);
// "−7": a real minus sign before the points.
std::string deduction(int points);
// The AI processes' total: "Всего: 7" and "95%  1.5 ГБ" (two spaces before the size).
std::string totalLabel(const std::vector<ProcessSample>& aiTasks);
std::string totalValue(const std::vector<ProcessSample>& aiTasks);

}  // namespace HealthTexts

class HealthCard : public QWidget {
public:
    HealthCard(Monitor& monitor, AppLanguage language, QWidget* parent = nullptr);
    void present(const VantorSnapshot& snapshot);

    const TavrinDesign::TavrinDial* ring() const;
    QString levelText() const;
    // Absent while hidden.
    std::optional<QString> adviceText() const;
    const Section* deductions() const { return deductions_; }
    const QueueSection* queue() const { return queue_; }
    const AITasksList* tasks() const { return tasks_; }
    // The AI section ("Ridero RE"); none while hidden.
    const Section* aiSection() const;
    QString aiTotalText() const;

private:
    void openQueue();

    Monitor& monitor_;
    AppLanguage language_;
    QWidget* ringBox_;
    TavrinDesign::TavrinDial* ring_ = nullptr;
    QueueWidgets::LineText* ringText_ = nullptr;
    HealthLevelDot* dot_;
    QueueWidgets::LineText* level_;
    QueueWidgets::WrapText* advice_;
    QVBoxLayout* stack_;
    Section* deductions_ = nullptr;
    QueueSection* queue_;
    Section* ai_;
    QWidget* total_;
    QueueWidgets::LineText* totalLabel_;
    QueueWidgets::LineText* totalValue_;
    AITasksList* tasks_;
    QueueWidgets::WrapText* noTasks_;
};
