// One big reading: an optional caption above a large number, with an optional unit
// beside it. The texts are shown as given. The number and its unit always run left
// to right; in a right-to-left window the block stands at the right edge.
#pragma once

#include "TavrinDesign/PaintCache.hpp"
#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/ReadingMetrics.hpp"

#include <QWidget>

#include <optional>

namespace TavrinDesign {

class TavrinReading : public QWidget, public AccessibleElement {
public:
    TavrinReading(std::optional<QString> label, QString value, std::optional<QString> unit,
                  TavrinTokens::Reading size, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& label() const { return label_; }
    [[nodiscard]] const QString& value() const { return value_; }
    [[nodiscard]] const std::optional<QString>& unit() const { return unit_; }
    [[nodiscard]] TavrinTokens::Reading size() const { return size_; }
    // The number's and the unit's sizes under the widget's current font.
    [[nodiscard]] ReadingMetrics metrics() const;
    // How far below the top the number's baseline lies, so neighbours can sit level with it.
    [[nodiscard]] double firstBaseline() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Fonts;
    [[nodiscard]] Fonts fonts() const;
    void draw(QPainter& painter) const;

    std::optional<QString> label_;
    QString value_;
    std::optional<QString> unit_;
    TavrinTokens::Reading size_;
    PaintCache picture_;
};

}  // namespace TavrinDesign
