#pragma once
// What the power chart draws for a summary and its main measure: the unit, one mark per
// bar (its time span, value in the unit and whether it is pale) and the outage rules.

#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerMeasure.hpp"
#include "VantorCore/Power/PowerSummary.hpp"

#include <string>
#include <vector>

struct PowerChartModel {
    struct Mark {
        Date from{};
        Date to{};
        double value = 0;  // in the unit
        bool pale = false; // less than half of the bar's time measured

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    std::string unit;   // "Вт·ч" or "кВт·ч"
    bool weekly = false; // rectangles 90 % of their bar's length; else hour or day wide bars
    Date from{};
    Date to{};
    std::vector<Mark> marks;
    std::vector<Date> rules;  // outages, at their start or the period's start
    double top = 0;           // the largest value

    // `timeZone` cuts calendar days ("": this process's zone).
    static PowerChartModel of(const PowerSummary& summary, PowerMeasure measure, const std::string& timeZone = "");
};
