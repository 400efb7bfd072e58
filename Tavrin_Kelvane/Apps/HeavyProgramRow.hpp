#pragma once
// One row of the heavy programs: the app's icon, its name, the "ИИ" tag of an AI agent,
// its CPU and the figure of the order in force, and for a user app the quit button
// (its context menu force-quits). The row is refilled in place with each snapshot.

#include "VantorCore/Readings/AppSort.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <QWidget>

class AppActions;
class QToolButton;
class Tag;
namespace QueueWidgets {
class LineText;
}

class HeavyProgramRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSide = 16;
    static constexpr int spacing = 6;

    HeavyProgramRow(const AppGroup& app, AppActions& actions, QWidget* parent);

    void set(const AppGroup& app, AppSort sort);

    const AppGroup& app() const { return app_; }
    // The quit button of a user app, else none.
    QToolButton* quitButton() const;
    bool tagged() const;
    QString figures() const;
    // Runs the force quit of the button's context menu, as choosing it does.
    void forceQuit();

private:
    AppGroup app_;
    AppActions& actions_;
    QueueWidgets::LineText* name_ = nullptr;
    Tag* tag_ = nullptr;
    QueueWidgets::LineText* figures_ = nullptr;
    QToolButton* quit_ = nullptr;
};
