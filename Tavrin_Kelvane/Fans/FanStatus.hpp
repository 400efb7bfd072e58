#pragma once
// Who controls the fans, in one sentence under a symbol (a spinner while commands are on
// their way), and the controller's last notice in orange under it.

#include "VantorCore/Fans/FanController.hpp"

#include <QWidget>

class QLabel;
class Spinner;
class SymbolMark;

class FanStatus : public QWidget {
    Q_OBJECT

public:
    explicit FanStatus(const FanController& fans, QWidget* parent = nullptr);

    void refresh();
    QString line() const;
    QString notice() const;
    bool spinning() const;
    const Spinner* spinner() const { return spinner_; }

private:
    const FanController& fans_;
    FanController::Observation observation_;
    SymbolMark* symbol_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* line_ = nullptr;
    QLabel* notice_ = nullptr;
};
