// A row of segments that fills from the start in proportion to a measure; the filled
// segments are in the caller's hue, the last filled one in amber, the rest in the track
// colour. It fills from the leading edge (WritingDirection.hpp) and is 8 to 10 high.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/MeasureView.hpp"
#include "TavrinDesign/PaintCache.hpp"
#include "TavrinDesign/SegmentFill.hpp"

namespace TavrinDesign {

class TavrinSegmentBar : public MeasureView {
public:
    static constexpr int rowMinimumHeight = 8;
    static constexpr int rowMaximumHeight = 10;
    // The edge of an empty segment, inside its box.
    static constexpr double edgeWidth = 1.0;

    // A count below two makes a bar of two segments.
    TavrinSegmentBar(QString label, TavrinMeasure measure, int count, AdaptiveColor hue, QWidget* parent = nullptr);

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] const AdaptiveColor& hue() const { return hue_; }
    [[nodiscard]] int filled() const { return filledSegments(measure().fraction(), count_); }
    // The colour of an empty segment's edge: the track's, moved toward the text colour until
    // it stands out from the window by a control edge's contrast.
    [[nodiscard]] QColor trackEdge() const;

    void setMeasure(TavrinMeasure measure) override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSegments(QPainter& painter) const;

    int count_;
    AdaptiveColor hue_;
    PaintCache drawing_;
};

}  // namespace TavrinDesign
