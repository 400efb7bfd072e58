#pragma once
// The history chart of a card: the last minutes of one or more series as a tinted area
// under a 1.3 px line each, on a value axis from 0 with three labelled grid lines at
// the right, and under it a legend line (the series names when there are two or more,
// then the unit and the span of the history). Time runs left to right in every
// language. Fewer than two points show "Собираю данные…" alone.

#include "Tavrin_Kelvane/MonitorWindow/Cards/ChartModel.hpp"

#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace Cards {

class HistoryChart : public QWidget {
public:
    static constexpr int chartHeight = 60;
    static constexpr double areaOpacity = 0.15;
    static constexpr double lineWidth = 1.3;

    HistoryChart(std::vector<ChartSeries> series, std::optional<ChartDomain> domain, std::string unit,
                 QWidget* parent = nullptr);

    // New points, oldest first; `now` dates nothing here, the span is the points' own.
    void setPoints(std::vector<MetricHistory::Point> points);

    const ChartScale& scale() const { return scale_; }
    // "КБ/с · 2 мин": the unit and the span as the legend shows them.
    QString legendText() const;
    // The series names the legend lists (none with a single series).
    QStringList legendNames() const;
    bool collecting() const { return points_.size() < 2; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int legendHeight() const;
    QRectF plotArea() const;
    // A box given from the left edge, placed from the leading edge.
    QRectF leading(const QRectF& box) const;
    void paintChart(class QPainter& painter) const;
    void paintLegend(class QPainter& painter) const;

    std::vector<ChartSeries> series_;
    std::optional<ChartDomain> domain_;
    std::string unit_;
    // The series' paths for the size they were made at; made again after new points or
    // a new size, so repaints in between draw what is there.
    struct Paths {
        QSize size;
        std::vector<QPainterPath> lines;
        std::vector<QPainterPath> areas;
        bool banded = false;  // lines are bands to fill
    };
    const Paths& paths() const;

    std::vector<MetricHistory::Point> points_;
    ChartScale scale_;
    mutable std::optional<Paths> paths_;
};

}  // namespace Cards
