#pragma once
// The power history's small block in the monitor window's power card: today's energy,
// the last outage and the phone notice when a UPS is present, and a link to the power
// section of the main window. It reloads when shown and every minute while shown.

#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"

#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;

class PowerHistoryGlance : public QWidget {
public:
    explicit PowerHistoryGlance(bool ups, QWidget* parent = nullptr);

    PowerHistoryModel& model() { return *model_; }
    bool ups() const { return ups_; }
    void setUps(bool ups);
    // Opens the main window at its power section (the link's action); a test may give
    // another.
    std::function<void()> openHistory;
    // The texts shown, top to bottom.
    QStringList texts() const;
    QTimer& minute() { return *minute_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void present();

    PowerHistoryModel* model_;
    bool ups_;
    QTimer* minute_;
    QVBoxLayout* layout_;
    QWidget* lines_ = nullptr;
};
