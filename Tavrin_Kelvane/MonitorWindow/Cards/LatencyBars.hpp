#pragma once
// The latency strip: 40 slots 30 high, the newest probe at the right edge, each bar as
// high as its time against the largest (at least 50 ms), orange above 150 ms.

#include <QWidget>

#include <vector>

namespace Cards {

class LatencyBars : public QWidget {
public:
    static constexpr int stripHeight = 30;

    explicit LatencyBars(QWidget* parent = nullptr);
    void set(std::vector<double> samples);

    QSize sizeHint() const override { return {240, stripHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> samples_;
};

}  // namespace Cards
