#pragma once
// The preset choice: a segmented row of the four presets where it fits, else "Режим" and
// a pop-up menu. It shows the chosen preset (not the one in force) and a pick chooses it.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

class QButtonGroup;
class QComboBox;

class FanModePicker : public QWidget {
    Q_OBJECT

public:
    explicit FanModePicker(FanController& fans, QWidget* parent = nullptr);

    void refresh();
    // Whether the segmented form is the one shown.
    bool segmented() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(FanPreset preset);
    void chooseForm(int width);

    FanController& fans_;
    FanController::Observation observation_;
    QWidget* segments_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QWidget* popup_ = nullptr;
    QComboBox* menu_ = nullptr;
};
