// A flat ruler that shows where a measure lies in its range, with an optional tinted
// band and, when asked, the two bounds written under it. The ruler is mirrored in a
// right-to-left window, and the bounds follow (the lower one stands at the right).
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/MeasureView.hpp"
#include "TavrinDesign/ValueMotion.hpp"

#include <optional>

namespace TavrinDesign {

class TavrinScale : public MeasureView {
public:
    TavrinScale(QString label, TavrinMeasure measure, std::optional<ClosedRange> band, AdaptiveColor hue,
                bool showsEnds, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<ClosedRange>& band() const { return band_; }
    [[nodiscard]] const AdaptiveColor& hue() const { return hue_; }
    [[nodiscard]] bool showsEnds() const { return showsEnds_; }
    // A new measure moves the marker there (or cross-fades, with reduced motion).
    void setMeasure(TavrinMeasure measure) override;
    [[nodiscard]] TavrinValueMotion& motion() { return motion_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont endsFont() const;
    void paintRuler(QPainter& painter, double fraction) const;

    std::optional<ClosedRange> band_;
    AdaptiveColor hue_;
    bool showsEnds_;
    TavrinValueMotion motion_;
};

}  // namespace TavrinDesign
