#pragma once
// The power chart: energy bars over the period, with the unit on the value axis and orange
// rules where the power went out. It draws from the leading edge
// (TavrinDesign/WritingDirection.hpp) of its layout direction: time runs from the value axis
// towards now, right to left in a right-to-left window; its texts read as ever.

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
