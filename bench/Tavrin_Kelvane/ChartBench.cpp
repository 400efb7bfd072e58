// The monitor card's history chart painting long histories. A chart 560 wide (the list
// column of a 1240×980 page) with two series is painted 400 times over 2400 points and
// 400 times over 240, taking turns every 20 paints so both see the same machine:
// "ms_2400" and "ms_240" are the time of one paint, "ratio" is the first over the second.

#include "Tavrin_Kelvane/MonitorWindow/Cards/HistoryChart.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace chartBench {
namespace {

using namespace Cards;

std::vector<MetricHistory::Point> points(int count) {
    std::vector<MetricHistory::Point> out;
    const Date start = Clock::fromSecondsSince1970(1'781'000'000);
    for (int i = 0; i < count; ++i) {
        MetricHistory::Point p;
        // The same ten minutes of one load, sampled more or less densely: slow swings, a
        // quicker beat and a jitter that only the dense sampling resolves.
        const double t = 600.0 * i / count;
        p.date = start + std::chrono::milliseconds(static_cast<long long>(t * 1000));
        p.cpu = 0.4 + 0.25 * std::sin(t / 25) + 0.08 * std::sin(t / 3.7) + 0.03 * std::sin(t * 7.3);
        p.cpuSystem = 0.1 + 0.04 * std::sin(t / 11) + 0.01 * std::sin(t * 5.1);
        out.push_back(p);
    }
    return out;
}

HistoryChart* chartOf(int count) {
    auto* chart = new HistoryChart(
        {{"Всего", CardColor::blue, [](const MetricHistory::Point& p) { return p.cpu * 100; }},
         {"Система", CardColor::red, [](const MetricHistory::Point& p) { return p.cpuSystem.value_or(0) * 100; }}},
        ChartDomain{0, 100}, "%");
    chart->setPoints(points(count));
    chart->resize(560, chart->sizeHint().height());
    return chart;
}

void BM_ChartPaint(benchmark::State& state) {
    std::unique_ptr<HistoryChart> dense(chartOf(2400)), sparse(chartOf(240));
    QImage image(dense->size(), QImage::Format_ARGB32_Premultiplied);
    double denseMs = 0, sparseMs = 0;
    int paints = 0;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            for (HistoryChart* chart : {dense.get(), sparse.get()}) {
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < 20; ++i) {
                    image.fill(Qt::white);
                    chart->render(&image);
                }
                (chart == dense.get() ? denseMs : sparseMs) += static_cast<double>(timer.nsecsElapsed()) / 1e6;
            }
            paints += 20;
        }
    }
    state.counters["ms_2400"] = denseMs / paints;
    state.counters["ms_240"] = sparseMs / paints;
    state.counters["ratio"] = denseMs / sparseMs;
}

BENCHMARK(BM_ChartPaint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chartBench
