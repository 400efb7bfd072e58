#pragma once
// The privileged helper in the settings: what it does, whether it is installed, approved
// and answering, and the one action that moves it forward; with the "FanHelperDebug"
// flag, a check that shows the helper's raw status.

#include "TavrinDesign/Symbols.hpp"
#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class SymbolMark;
class LinkButton;
namespace QueueWidgets {
class WrapText;
}

class HelperGroup : public QWidget {
    Q_OBJECT

public:
    explicit HelperGroup(FanController& fans, QWidget* parent = nullptr);

    void refresh();
    // Asks the helper for its status and shows what comes back.
    void ping();

    QString stateText() const;
    // The symbol beside the state.
    TavrinDesign::Symbol symbol() const;
    // The action button shown now.
    QPushButton* action() const;
    QPushButton* checkButton() const { return check_; }
    const std::optional<QString>& pingResult() const { return pingResult_; }
    // Where the check's outcome is shown.
    QWidget* pingLine() const;

private:
    void act();

    FanController& fans_;
    FanController::Observation observation_;
    std::optional<QString> pingResult_;
    SymbolMark* symbol_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* push_ = nullptr;
    LinkButton* link_ = nullptr;
    QPushButton* check_ = nullptr;
    QueueWidgets::WrapText* result_ = nullptr;
};
