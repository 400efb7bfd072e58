#pragma once
// The power chart: energy bars over the period, left to right in every layout direction
// (a time axis), with the unit on the value axis and orange rules where the power went out.
// It draws from the leading edge (TavrinDesign/WritingDirection.hpp) of the direction it is
// given, which is always left to right.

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
