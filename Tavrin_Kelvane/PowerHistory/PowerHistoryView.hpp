#pragma once
// The power section of the main window: how much energy the UPS load, the machine itself
// or its charger used per day, week, month or chosen range. A header picks the period;
// under it the main total with average, peak and coverage, an estimate for the whole
// period, bars over time, the outages, and what each figure measures.

#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"

#include <QWidget>

class PowerChart;
class PowerHistoryHeader;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class PowerHistoryView : public QWidget {
public:
    // `ups`: a UPS is present, so the outages card always shows.
    explicit PowerHistoryView(bool ups, QWidget* parent = nullptr);

    PowerHistoryModel& model() { return *model_; }
    void setUps(bool ups);
    bool detailsOpen() const { return details_; }
    void setDetailsOpen(bool open);
    // The custom period's date pickers are open.
    bool choosing() const { return choosing_; }

    // What the owner does (the header's controls call these too).
    void chooseKind(PowerPeriod::Kind kind);
    void stepBack();
    void stepForward();
    void setCustomRange(Date from, Date to);

    // The pieces tests look at; absent while not shown.
    QToolButton* laterButton() const { return later_; }
    PowerHistoryHeader* header() const { return header_; }
    QLabel* headline() const { return headline_; }
    QLabel* estimateLine() const { return estimate_; }
    QLabel* emptyText() const { return empty_; }
    PowerChart* chart() const { return chart_; }
    QWidget* outagesCard() const { return outages_; }
    QWidget* details() const { return detailsBox_; }
    QWidget* spinner() const { return spinner_; }
    // The texts shown in the body, top to bottom.
    QStringList texts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void present();
    void presentHeader();
    void openPicker();

    PowerHistoryModel* model_;
    bool ups_;
    bool details_ = false;
    bool choosing_ = false;

    PowerHistoryHeader* header_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QToolButton* earlier_ = nullptr;
    QToolButton* later_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* range_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;

    QLabel* headline_ = nullptr;
    QLabel* estimate_ = nullptr;
    QLabel* empty_ = nullptr;
    PowerChart* chart_ = nullptr;
    QWidget* outages_ = nullptr;
    QWidget* detailsBox_ = nullptr;
    QWidget* spinner_ = nullptr;
};
