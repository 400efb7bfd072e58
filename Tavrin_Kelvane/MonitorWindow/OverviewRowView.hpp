#pragma once
// One line of the monitor page's overview list: the title, the value (a reading when it has
// a unit or a scale), the scale, the two-hour line and what is behind the value, with a
// chevron that turns down while the row's card is open. Wide from the width its columns
// need, else stacked. The title column is at least 110 wide and as wide as the list gives
// it (the widest title of all its rows), so every row's title stands whole in one column.
// The whole row takes clicks; it updates in place through set().

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewRows.hpp"

#include <QWidget>

#include <functional>

namespace QueueWidgets {
class LineText;
class SymbolView;
}  // namespace QueueWidgets
namespace TavrinDesign {
class TavrinHistoryLineView;
class TavrinReading;
class TavrinSegmentBar;
}  // namespace TavrinDesign

class OverviewRowView : public QWidget {
public:
    static constexpr int spacing = 14;
    static constexpr int titleMinimum = 110;
    static constexpr int valueWidth = 120;
    static constexpr int scaleMinimum = 120;
    static constexpr int scaleMaximum = 200;
    static constexpr int lineMinimum = 100;
    static constexpr int whoWidth = 150;
    static constexpr int chevronSide = 10;
    static constexpr int padX = 10;
    static constexpr int padY = 9;
    // The narrowest width the wide layout fits in, with the title column it has.
    int wideWidth() const;
    // The width this row's title needs on one line.
    int titleNeed() const;
    // The width of the title column, shared by every row of a list (at least titleMinimum).
    void setTitleColumn(int width);
    int titleColumn() const { return titleColumn_; }

    OverviewRowView(const OverviewRow& row, Date from, Date to, bool selected, QWidget* parent = nullptr);
    void set(const OverviewRow& row, Date from, Date to, bool selected);

    const OverviewRow& row() const { return row_; }
    bool selected() const { return selected_; }
    bool wide() const { return width() >= wideWidth(); }
    // The parts, for those who look at what is drawn.
    const QueueWidgets::LineText* title() const { return title_; }
    const TavrinDesign::TavrinSegmentBar* scale() const { return scale_; }
    const TavrinDesign::TavrinHistoryLineView* historyLine() const { return line_; }
    const TavrinDesign::TavrinReading* reading() const { return reading_; }
    const QueueWidgets::LineText* plainValue() const { return plain_; }
    const QueueWidgets::LineText* who() const { return who_; }
    // The chevron's turn in degrees: 90 while selected, else 0.
    double chevronTurn() const { return selected_ ? 90 : 0; }

    std::function<void()> onPress;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* valueView() const;
    QSize valueSize() const;
    void place();

    OverviewRow row_;
    bool selected_ = false;
    bool pressing_ = false;
    int titleColumn_ = titleMinimum;
    QueueWidgets::LineText* title_;
    TavrinDesign::TavrinReading* reading_ = nullptr;
    QueueWidgets::LineText* plain_ = nullptr;
    TavrinDesign::TavrinSegmentBar* scale_ = nullptr;
    TavrinDesign::TavrinHistoryLineView* line_;
    QueueWidgets::LineText* who_;
};
