#pragma once
// A bar 8 high over the width offered, split into coloured parts in proportion to a
// total (a total of 0 counts as 1), each part 1 point narrower than its share so they
// stand apart; the rest of the track stays empty. Parts beyond the total are cut off.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

namespace Cards {

struct BarPart {
    std::uint64_t amount = 0;
    CardColor color = CardColor::blue;
    bool operator==(const BarPart&) const = default;
};

// The widths of the parts for a bar `width` wide: max(0, amount ÷ total × width − 1).
std::vector<double> barPartWidths(const std::vector<BarPart>& parts, std::uint64_t total, double width);

class SegmentBar : public QWidget {
public:
    static constexpr int barHeight = 8;
    static constexpr double radius = 3;

    explicit SegmentBar(QWidget* parent = nullptr);
    void set(std::vector<BarPart> parts, std::uint64_t total);

    QSize sizeHint() const override { return {200, barHeight}; }
    QSize minimumSizeHint() const override { return {20, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BarPart> parts_;
    std::uint64_t total_ = 1;
};

}  // namespace Cards
