/*
 * Cuts the sampled AI processes down to a short ranked list and keeps one row widget per listed
 * pid in step with it. Each call to the list's set ranks the samples afresh, reuses or creates
 * rows, deletes the ones that dropped out and reorders the layout only when the pid sequence
 * changed. A row remembers the pid it was last given, and its stop action goes through AppActions
 * with that pid.
 */
#include "Tavrin_Kelvane/MonitorWindow/AITasks.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int rowSpacing = 4;

}  // namespace

namespace AITasks {

std::vector<ProcessSample> top(const std::vector<ProcessSample>& aiTasks) {
    std::vector<ProcessSample> tasks = Cards::groupedByApp(aiTasks);
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const ProcessSample& a, const ProcessSample& b) { return a.cpuPercent > b.cpuPercent; });
    // Cutting after the sort drops the least busy: of seven groups the last two go. The size check
    // keeps resize from padding a shorter list with blank samples.
    if (tasks.size() > shown) tasks.resize(shown);
    return tasks;
}

// A NaN or infinite share shows a dash instead of a number.
std::string cpuText(double percent) { return std::isfinite(percent) ? NumberText::fixed1(percent) + "%" : "—"; }

}  // namespace AITasks

AITaskRow::AITaskRow(const ProcessSample& task, Monitor& monitor, QWidget* parent)
    : Cards::ProcessRow(parent), monitor_(monitor), pid_(task.pid) {
    set(task);
}

void AITaskRow::set(const ProcessSample& task) {
    // Refreshed together with the text, so that stopping acts on the process the row shows.
    pid_ = task.pid;
    ProcessRow::set(task, AITasks::cpuText(task.cpuPercent), std::nullopt);
}

void AITaskRow::stop() { AppActions::of(monitor_).stopAIProcess(pid_); }

void AITaskRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* stopping = menu.addAction(QStringLiteral("Остановить"));
    connect(stopping, &QAction::triggered, this, [this] { stop(); });
    menu.exec(event->globalPos());
}

AITasksList::AITasksList(Monitor& monitor, bool captioned, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rowSpacing);
    if (captioned) {
        QFont caption = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::subheadline);
        caption.setWeight(QFont::DemiBold);
        stack->addWidget(new QueueWidgets::LineText(QStringLiteral("Запущено ИИ"), caption, Tint::secondary, true, false, this));
    }
    // Rows get a layout of their own, so removing and appending them never moves the caption
    // above.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(rowSpacing);
    stack->addLayout(rows_);
    hide();
}

AITaskRow* AITasksList::row(std::int32_t pid) const {
    const auto found = views_.find(pid);
    return found == views_.end() ? nullptr : found->second;
}

void AITasksList::set(const std::vector<ProcessSample>& aiTasks) {
    const std::vector<ProcessSample> tasks = AITasks::top(aiTasks);
    std::map<std::int32_t, AITaskRow*> kept;
    std::vector<std::int32_t> order;
    for (const ProcessSample& task : tasks) {
        AITaskRow* view = row(task.pid);
        if (view) view->set(task);
        else view = new AITaskRow(task, monitor_, this);
        kept[task.pid] = view;
        order.push_back(task.pid);
    }
    // This must run before views_ is replaced, because the old map is what still names the rows
    // that dropped out.
    for (const auto& [pid, view] : views_)
        if (!kept.contains(pid)) delete view;
    // A new pid always changes the sequence, so new rows also enter the layout here. Going from
    // 10, 20 to 20, 10 takes both rows out and appends them in the new order.
    if (order != order_) {
        for (const std::int32_t pid : order) rows_->removeWidget(kept[pid]);
        for (const std::int32_t pid : order) rows_->addWidget(kept[pid]);
    }
    views_ = std::move(kept);
    order_ = std::move(order);
    setVisible(!order_.empty());
}
