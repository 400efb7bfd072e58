#pragma once
// Draws a history line: an area under a line in one colour, broken at the data's holes,
// with an amber tick at the newest value while it is current. Fills the space it is
// given; mirrored in right-to-left layouts.

#include "TavrinDesign/HistoryLine.hpp"

#include <QWidget>

namespace TavrinDesign {

class TavrinHistoryLineView : public QWidget {
    Q_OBJECT
public:
    explicit TavrinHistoryLineView(TavrinHistoryLine line, QWidget* parent = nullptr);

    const TavrinHistoryLine& line() const { return line_; }
    void setLine(TavrinHistoryLine line);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavrinHistoryLine line_;
};

}  // namespace TavrinDesign
