#pragma once
// The processor card's strip of cores: one bar per logical core, 34 high, teal for
// efficiency cores and indigo for the others, at least 1 point even when idle; hovering
// a bar names the core and its load.

#include <QWidget>

#include <optional>
#include <vector>

namespace Cards {

class CoreBars : public QWidget {
public:
    static constexpr int barHeight = 34;
    static constexpr int spacing = 3;

    explicit CoreBars(QWidget* parent = nullptr);
    void set(std::vector<double> cores, int efficiency);

    // The filled height of bar `index`: max(share × 34, 1).
    double filledHeight(std::size_t index) const;
    // The bar under `x`, if any.
    std::optional<std::size_t> barAt(double x) const;

    QSize sizeHint() const override { return {200, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF barRect(std::size_t index) const;
    std::vector<double> cores_;
    int efficiency_ = 0;
};

}  // namespace Cards
