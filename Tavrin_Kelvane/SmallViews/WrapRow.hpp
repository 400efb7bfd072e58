#pragma once
// A row of widgets at their own sizes, `spacing` apart from the leading edge, that goes on
// in a further line, `lineSpacing` below, where the next one would pass the row's width:
// no widget is ever narrowed. Its height follows the width it is given.

#include <QLayout>
#include <QList>

class WrapRow : public QLayout {
public:
    WrapRow(int spacing, int lineSpacing);
    ~WrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (when `place`) and answers the height they take.
    int arrange(const QRect& rect, bool place) const;

    int spacing_;
    int lineSpacing_;
    QList<QLayoutItem*> items_;
};
