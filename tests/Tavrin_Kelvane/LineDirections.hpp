#pragma once
// Every view of a window that draws along a line (trace strips, history lines, bars, rulers,
// charts) runs the way the window's direction says (TavrinDesign/WritingDirection.hpp),
// except the chart whose time axis runs left to right in every language: the power chart.
// The monitor's overview rows run as their trace strip does, now at the leading edge's far
// side (the left in right to left).

#include "Tavrin_Kelvane/MonitorWindow/Cards/CoreBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/HistoryChart.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/LatencyBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SegmentBar.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "TavrinDesign/HistoryLineView.hpp"
#include "TavrinDesign/Scale.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/TraceStripView.hpp"

#include <QWidget>

#include <gtest/gtest.h>

inline bool drawsAlongALine(const QWidget* w) {
    return dynamic_cast<const TavrinDesign::TavrinTraceView*>(w) || dynamic_cast<const TavrinDesign::TavrinHistoryLineView*>(w) ||
           dynamic_cast<const TavrinDesign::TavrinSegmentBar*>(w) || dynamic_cast<const TavrinDesign::TavrinScale*>(w) ||
           dynamic_cast<const Cards::SegmentBar*>(w) || dynamic_cast<const Cards::HistoryChart*>(w) ||
           dynamic_cast<const Cards::CoreBars*>(w) || dynamic_cast<const Cards::LatencyBars*>(w) ||
           dynamic_cast<const PowerChart*>(w);
}

inline bool aTimeAxis(const QWidget* w) {
    return dynamic_cast<const PowerChart*>(w) != nullptr;
}

inline void expectLinesFollow(const QWidget& window, Qt::LayoutDirection direction) {
    int seen = 0;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!drawsAlongALine(w)) continue;
        ++seen;
        EXPECT_EQ(w->layoutDirection(), aTimeAxis(w) ? Qt::LeftToRight : direction) << w->metaObject()->className() << " " << w->accessibleName().toStdString();
    }
    EXPECT_GT(seen, 0);
}
