#pragma once
// The rows of the apps page's two process sections. A long-CPU row: the orange flame,
// the name, the "ИИ" tag of an AI task, its average CPU and minutes, and for an AI task
// the stop button. A running-AI row: the name (its pid and arguments as help), its CPU
// and memory, and the stop button. Both are refilled in place by pid.

#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <QWidget>

#include <cstdint>

class AppActions;
class QToolButton;
class Tag;
namespace QueueWidgets {
class LineText;
}

// The process's name, figures and stop button, shared by both rows.
class ProcessRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    QString name() const;
    QString figures() const;
    // The stop button, when shown.
    QToolButton* stopButton() const;

protected:
    ProcessRow(AppActions& actions, QWidget* parent);
    void setProcess(std::int32_t pid, const QString& name, const QString& figures, bool stoppable);

    QueueWidgets::LineText* name_ = nullptr;
    Tag* tag_ = nullptr;

private:
    AppActions& actions_;
    std::int32_t pid_ = 0;
    QueueWidgets::LineText* figures_ = nullptr;
    QToolButton* stop_ = nullptr;
};

class LongCPURow : public ProcessRow {
    Q_OBJECT

public:
    static constexpr int symbolWidth = 16;

    LongCPURow(AppActions& actions, QWidget* parent);
    void set(const LongCPUProcess& entry);
    bool tagged() const;
};

class RunningAIRow : public ProcessRow {
    Q_OBJECT

public:
    RunningAIRow(AppActions& actions, QWidget* parent);
    void set(const ProcessSample& process);
};
