#pragma once
// How many heavy AI jobs may start now: the free count "из" the total as a reading, a
// bar of the slots in use level with the number, and the caption "Свободно для задач
// ИИ" beside them when the width allows, else under them. Read by assistive
// technologies as one element: the caption, valued "<free> из <total>".

#include "TavrinDesign/DesignTokens.hpp"
#include "Tavrin_Kelvane/LoadStatus/SlotsShown.hpp"
#include "TavrinDesign/AccessibleElement.hpp"

#include <QWidget>

namespace TavrinDesign {
class TavrinReading;
class TavrinSegmentBar;
}  // namespace TavrinDesign
class SecondaryLabel;

class KelvaneSlots : public QWidget, public TavrinDesign::AccessibleElement {
public:
    static constexpr int spacing = 8;
    static constexpr int columnSpacing = 2;

    KelvaneSlots(int free, int total, TavrinDesign::TavrinTokens::Reading size, QWidget* parent = nullptr);

    void setSlots(int free, int total);
    [[nodiscard]] const SlotsShown::Counts& counts() const { return counts_; }
    [[nodiscard]] const TavrinDesign::TavrinReading& reading() const { return *reading_; }
    [[nodiscard]] const TavrinDesign::TavrinSegmentBar& bar() const { return *bar_; }
    // Whether the caption stands beside the figures at a width (else under them).
    [[nodiscard]] bool captionBeside(int width) const;

    [[nodiscard]] QString accessibleValueText() const override;
    [[nodiscard]] bool accessibleCombinesChildren() const override { return true; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placement {
        QRect reading;
        QRect bar;
        QRect caption;
    };
    [[nodiscard]] Placement placement(int width) const;
    [[nodiscard]] int pairWidth() const;
    void rebuild();
    void place();

    SlotsShown::Counts counts_;
    TavrinDesign::TavrinTokens::Reading size_;
    TavrinDesign::TavrinReading* reading_ = nullptr;
    TavrinDesign::TavrinSegmentBar* bar_ = nullptr;
    SecondaryLabel* caption_;
};
