#pragma once
// The main window's cleanup section: the cleanup view over a model of its own, measured
// when the section opens. "Готово" closes the main window; the uninstaller link opens
// its section there.

#include <QWidget>

#include <memory>

class CleanupModel;
class Monitor;

class CleanupSection : public QWidget {
public:
    CleanupSection(Monitor& monitor, QWidget* parent);
    ~CleanupSection() override;

    CleanupModel& model() { return *model_; }

private:
    std::unique_ptr<CleanupModel> model_;
};
