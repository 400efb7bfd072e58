#pragma once
// The main window's cleanup section: the cleanup view over the window's cleanup model.
// "Готово" calls `close`; the uninstaller link opens its section there.

#include <QWidget>

#include <functional>

class CleanupModel;
class Monitor;

class CleanupSection : public QWidget {
public:
    CleanupSection(CleanupModel& model, Monitor& monitor, std::function<void()> close, QWidget* parent);

    CleanupModel& model() { return *model_; }

private:
    CleanupModel* model_;
};
