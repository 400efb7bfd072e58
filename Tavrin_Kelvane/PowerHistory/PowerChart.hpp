#pragma once
// The power chart: energy bars over the period, time running from the leading edge with
// the value axis there (TavrinDesign/WritingDirection.hpp), the unit above it and orange
// rules where the power went out.

#include "Tavrin_Kelvane/PowerHistory/PowerChartModel.hpp"

#include <QWidget>

class PowerChart : public QWidget {
public:
    static constexpr int chartHeight = 180;

    explicit PowerChart(QWidget* parent = nullptr);
    void set(PowerChartModel model);
    const PowerChartModel& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PowerChartModel model_;
};
