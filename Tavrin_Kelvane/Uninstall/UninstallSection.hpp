#pragma once
// The main window's uninstall section: the view over the window's uninstall model (no
// window controller, so nothing sizes a window to it and nothing declines a proposal
// here). "Готово" calls `close`.

#include <QWidget>

#include <functional>

class UninstallModel;
class UninstallView;

class UninstallSection : public QWidget {
public:
    UninstallSection(UninstallModel& model, std::function<void()> close, QWidget* parent);

    UninstallModel& model() { return *model_; }
    UninstallView* view() const { return view_; }

private:
    UninstallModel* model_;
    UninstallView* view_;
};
