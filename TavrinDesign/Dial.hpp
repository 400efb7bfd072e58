#pragma once
// The round gauge: a square that shows where a measure lies in its range on an arc of
// 270 degrees, with a tick scale inside the arc, an amber marker at the value, the
// range's bounds under the arc's ends when asked, and the caller's view in its centre.
// It stays left to right in every layout direction.

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/DialGeometry.hpp"
#include "TavrinDesign/Measure.hpp"
#include "TavrinDesign/ValueMotion.hpp"

#include <QWidget>

#include <functional>

namespace TavrinDesign {

class TavrinDial : public QWidget {
    Q_OBJECT
public:
    // `makeContent` is called once, now; the dial keeps the view it builds (it may
    // return nullptr for an empty centre).
    TavrinDial(QString label, TavrinMeasure measure, AdaptiveColor hue, bool showsEnds,
               const std::function<QWidget*()>& makeContent, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const TavrinMeasure& measure() const { return measure_; }
    // A new measure moves the value arc and the marker to the new fraction.
    void setMeasure(TavrinMeasure measure);
    QWidget* content() const { return content_; }
    TavrinValueMotion& motion() { return motion_; }

    // The bound texts under the arc's ends; empty when they are not shown.
    QString lowerEndText() const;
    QString upperEndText() const;
    DialGeometry layoutGeometry() const;

    // What assistive technologies read as the dial's value, in the dial's locale.
    QString accessibleValueText() const { return measure_.accessibilityText(locale()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintValue(QPainter& painter, const DialGeometry& g, double fraction, double opacity) const;
    void paintEnds(QPainter& painter, const DialGeometry& g) const;
    void placeContent();

    QString label_;
    TavrinMeasure measure_;
    AdaptiveColor hue_;
    bool showsEnds_;
    QWidget* content_ = nullptr;
    TavrinValueMotion motion_;
};

}  // namespace TavrinDesign
