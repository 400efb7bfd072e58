#pragma once
// Draws a history line: an area under a line in one colour, broken at the data's holes,
// with an amber tick at the newest value while it is current. Fills the space it is
// given; mirrored in right-to-left layouts.

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/HistoryLine.hpp"

#include <QWidget>

namespace TavrinDesign {

class TavrinHistoryLineView : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    explicit TavrinHistoryLineView(TavrinHistoryLine line, QWidget* parent = nullptr);

    const TavrinHistoryLine& line() const { return line_; }
    void setLine(TavrinHistoryLine line);

    // Read with its label and no value.
    QString accessibleValueText() const override { return {}; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Chart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavrinHistoryLine line_;
};

}  // namespace TavrinDesign
