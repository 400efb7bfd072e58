#pragma once
// The power section's header: the period picker and the navigation. Of two arrangements
// the first that fits the width is used: wide, one row with the picker at the leading
// edge and the navigation at the trailing one, at least 8 apart beyond the row's
// spacing of 12 on each side; narrow, the picker above and the navigation below it,
// 8 apart, both at the leading edge. Its height follows the width it is given.

#include <QWidget>

class PowerHistoryHeader : public QWidget {
public:
    // Takes both parts as its children.
    PowerHistoryHeader(QWidget* picker, QWidget* navigation, QWidget* parent = nullptr);

    // Whether the parts stand side by side at the header's width.
    bool wide() const { return fits(width()); }
    // Places the parts again after they changed size (the navigation's title, the
    // custom period's button).
    void arrange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fits(int width) const;
    void place();

    QWidget* picker_;
    QWidget* navigation_;
};
