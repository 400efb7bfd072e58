#pragma once
// The line that says a feature needs the privileged helper, with the helper's state
// when there is something to say about it, and a link to where the helper is set up.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class SymbolMark;

// A second sentence about the helper: waiting for approval or not answering; none for
// the other states.
std::optional<std::string> helperDetail(const FanController::HelperState& helper);
// `feature`, followed by the helper's detail when it has one.
std::string helperNeededText(const std::string& feature, const FanController::HelperState& helper);

class HelperNeededLine : public QWidget {
    Q_OBJECT

public:
    // `feature` is a finished sentence naming what needs the helper.
    HelperNeededLine(const FanController& fans, const QString& feature, QWidget* parent = nullptr);

    // Shows the helper's state anew.
    void refresh();
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    const FanController& fans_;
    FanController::Observation observation_;
    QString feature_;
    QLabel* text_ = nullptr;
    SymbolMark* symbol_ = nullptr;
};
