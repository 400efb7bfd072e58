#pragma once
// The main window's uninstall section: a model of its own (no window controller, so
// nothing sizes a window to it and nothing declines a proposal here) and its view, the
// app list loaded when the section first starts.

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"

#include <QWidget>

class UninstallView;

class UninstallSection : public QWidget {
public:
    explicit UninstallSection(UninstallModel::Options options = {}, QWidget* parent = nullptr);
    // The view goes before the model it shows.
    ~UninstallSection() override;

    UninstallModel& model() { return *model_; }
    UninstallView* view() const { return view_; }

private:
    UninstallModel* model_;
    UninstallView* view_;
};
