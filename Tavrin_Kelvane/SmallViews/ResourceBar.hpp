#pragma once
// One labelled resource row: the title (with an optional disclosure chevron) in a fixed
// column, a segmented bar of the measure in the application's accent, and the reading
// in a fixed column at the trailing edge. Read by assistive technologies as one element:
// the title, then the value with its unit. Rows update in place through set().

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/Measure.hpp"

#include <QWidget>

#include <optional>

namespace TavrinDesign {
class TavrinSegmentBar;
class TavrinReading;
}  // namespace TavrinDesign
class QHBoxLayout;
class ResourceBarLabel;

class ResourceBar : public QWidget, public TavrinDesign::AccessibleElement {
public:
    static constexpr int labelWidth = 104;
    static constexpr int readingWidth = 88;
    static constexpr int spacing = 10;
    static constexpr int segments = 20;

    // `disclosure`: none shows no chevron; false a chevron pointing forward; true the
    // same chevron turned to point down.
    ResourceBar(const QString& title, TavrinDesign::TavrinMeasure measure, const QString& value, const QString& unit,
                std::optional<bool> disclosure = std::nullopt, QWidget* parent = nullptr);

    void set(TavrinDesign::TavrinMeasure measure, const QString& value, const QString& unit);
    void setDisclosure(std::optional<bool> disclosure);

    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const QString& value() const { return value_; }
    [[nodiscard]] const QString& unit() const { return unit_; }
    [[nodiscard]] std::optional<bool> disclosure() const;
    [[nodiscard]] const TavrinDesign::TavrinSegmentBar& bar() const { return *bar_; }
    [[nodiscard]] const TavrinDesign::TavrinReading& reading() const { return *reading_; }
    [[nodiscard]] QString accessibleValueText() const override;
    [[nodiscard]] bool accessibleCombinesChildren() const override { return true; }

private:
    void placeReading();

    QString title_;
    QString value_;
    QString unit_;
    ResourceBarLabel* label_;
    TavrinDesign::TavrinSegmentBar* bar_;
    QWidget* readingColumn_;
    TavrinDesign::TavrinReading* reading_ = nullptr;
};
