/*
 * Builds the process rows once and refills them in place. ProcessRow lays out the name, a stretch,
 * the figures and the stop button; LongCPURow adds a flame and a tag to that same layout. Each
 * set() turns its entry into texts with the ProcessLists functions and hands them to setProcess,
 * which also stores the pid the stop button acts on.
 */
#include "Tavrin_Kelvane/Apps/ProcessRows.hpp"

#include "Tavrin_Kelvane/Apps/AITag.hpp"
#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbol.hpp"

#include <QHBoxLayout>

#include <cmath>

ProcessRow::ProcessRow(AppActions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    name_ = new QueueWidgets::LineText(QString(), font(), Tint::primary, true, false, this);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    figures_ = new QueueWidgets::LineText(QString(), font(), Tint::secondary, false, true, this);
    row->addWidget(figures_, 0, Qt::AlignVCenter);
    stop_ = new QueueWidgets::SymbolButton("xmark.circle", QStringLiteral("Остановить"), QString(), this);
    // The handler reads pid_ at the click, not at construction, so a refilled row stops the
    // process it shows now.
    connect(stop_, &QToolButton::clicked, this, [this] { actions_.stopAIProcess(pid_); });
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    // Rows with and without the button stand equally high.
    setMinimumHeight(stop_->sizeHint().height());
}

void ProcessRow::setProcess(std::int32_t pid, const QString& name, const QString& figures, bool stoppable) {
    pid_ = pid;
    name_->setText(name);
    setAccessibleName(name);
    figures_->setText(figures);
    stop_->setVisible(stoppable);
    stop_->setAccessibleName(QStringLiteral("Остановить: ") + name);
}

QString ProcessRow::name() const { return name_->text(); }

QString ProcessRow::figures() const { return figures_->text(); }

// isVisibleTo asks whether the button would show if the row did, so the answer holds while the row
// or its window is still hidden; isVisible would be false then.
QToolButton* ProcessRow::stopButton() const { return stop_->isVisibleTo(this) ? stop_ : nullptr; }

LongCPURow::LongCPURow(AppActions& actions, QWidget* parent) : ProcessRow(actions, parent) {
    // The cast relies on the base constructor having installed a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    row->insertWidget(0, new PopoverSymbol("flame", PopoverSymbol::Tint::orange, symbolWidth, lineHeight, this), 0,
                      Qt::AlignVCenter);
    tag_ = aiTag(this);
    // The indexes depend on the base order. The flame at 0 moves the name to 1 and the stretch to
    // 2, so inserting at 2 puts the tag between name and stretch.
    row->insertWidget(2, tag_, 0, Qt::AlignVCenter);
}

void LongCPURow::set(const LongCPUProcess& entry) {
    const bool ai = entry.category == ProcessCategory::aiTask;
    // One flag drives both the stop button and the tag, so only an AI task gets them. Both are set
    // on every fill, as the row may have shown another kind before.
    setProcess(entry.pid, QString::fromStdString(longCPUName(entry)), QString::fromStdString(longCPUFigures(entry)), ai);
    tag_->setVisible(ai);
}

bool LongCPURow::tagged() const { return tag_->isVisibleTo(this); }

RunningAIRow::RunningAIRow(AppActions& actions, QWidget* parent) : ProcessRow(actions, parent) {}

void RunningAIRow::set(const ProcessSample& process) {
    setProcess(process.pid, QString::fromStdString(process.name), QString::fromStdString(runningAIFigures(process)), true);
    name_->setToolTip(QString::fromStdString(runningAIHelp(process)));
}
