#pragma once
// The fan controls under the fan rows: the preset choice and status once the privileged
// helper is ready, else the line that says fans need the helper. This system has no
// helper, so the block shows that line; the settings link is offered only beside a
// ready helper.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

class HelperNeededLine;

class FanControlBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    FanControlBlock(const FanController& fans, bool settingsLink, QWidget* parent = nullptr);

    // Shows the controller's state anew.
    void refresh();
    HelperNeededLine* helperLine() const { return helperLine_; }

private:
    const FanController& fans_;
    HelperNeededLine* helperLine_ = nullptr;
};
