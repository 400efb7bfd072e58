#pragma once
// The fan controls under the fan rows: the preset choice and status once the privileged
// helper is ready (with a link to the fan settings when asked for), else the line that
// says fans need the helper. It follows the controller as it changes.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

class FanModePicker;
class FanStatus;
class HelperNeededLine;
class LinkButton;

class FanControlBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    FanControlBlock(FanController& fans, bool settingsLink, QWidget* parent = nullptr);

    // Shows the controller's state anew.
    void refresh();
    HelperNeededLine* helperLine() const { return helperLine_; }
    FanModePicker* picker() const { return picker_; }
    FanStatus* status() const { return status_; }
    bool settingsLinkShown() const;

private:
    FanController& fans_;
    bool settingsLink_;
    FanController::Observation observation_;
    HelperNeededLine* helperLine_ = nullptr;
    FanModePicker* picker_ = nullptr;
    FanStatus* status_ = nullptr;
    LinkButton* link_ = nullptr;
};
