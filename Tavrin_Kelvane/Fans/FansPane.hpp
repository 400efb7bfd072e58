#pragma once
// The fans pane of the settings: the preset with its status and the fan bars, the boost
// speed, the hot preset's threshold and speed, the slow-down, launch and sleep, the helper
// group and a closing note. Every control writes straight into the controller.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

class FanBars;
class FanModePicker;
class FanStatus;
class HelperGroup;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

class FansPane : public QWidget {
    Q_OBJECT

public:
    explicit FansPane(FanController& fans, QWidget* parent = nullptr);

    void refresh();

    QSlider* boostSlider() const { return boost_; }
    QSlider* hotSlider() const { return hotSlider_; }
    QLabel* boostLabel() const { return boostLabel_; }
    QLabel* hotLabel() const { return hotLabel_; }
    QLabel* hotNote() const { return hotNote_; }
    QButtonGroup* hotPresetChoice() const { return hotPreset_; }
    QButtonGroup* slowDownChoice() const { return slowDown_; }
    QCheckBox* launchSwitch() const { return launch_; }
    QCheckBox* sleepSwitch() const { return sleep_; }
    QLabel* waitingNote() const { return waiting_; }
    FanModePicker* picker() const { return picker_; }
    FanStatus* status() const { return status_; }
    FanBars* bars() const { return bars_; }
    HelperGroup* helperGroup() const { return helperGroup_; }

private:
    void change(const std::function<void(FanSettings&)>& edit);

    FanController& fans_;
    FanController::Observation observation_;
    FanModePicker* picker_ = nullptr;
    FanStatus* status_ = nullptr;
    QLabel* waiting_ = nullptr;
    FanBars* bars_ = nullptr;
    QSlider* boost_ = nullptr;
    QLabel* boostLabel_ = nullptr;
    QSlider* hotSlider_ = nullptr;
    QLabel* hotLabel_ = nullptr;
    QButtonGroup* hotPreset_ = nullptr;
    QLabel* hotNote_ = nullptr;
    QButtonGroup* slowDown_ = nullptr;
    QCheckBox* launch_ = nullptr;
    QCheckBox* sleep_ = nullptr;
    HelperGroup* helperGroup_ = nullptr;
};
