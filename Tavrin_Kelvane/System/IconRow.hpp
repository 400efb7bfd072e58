#pragma once
// One short row of the system section: a symbol in a 14-point column, centred, and the
// text beside it, on the first line's baseline; the text wraps onto more lines rather
// than being cut. A warning row is drawn in orange, symbol and text.

#include "Tavrin_Kelvane/System/SystemRows.hpp"

#include <QWidget>

class PopoverSymbol;
class QLabel;

class IconRow : public QWidget {
public:
    static constexpr int symbolWidth = 14;
    static constexpr int spacing = 6;

    explicit IconRow(QWidget* parent);

    void set(const SystemRow& row);
    const SystemRow& row() const { return row_; }
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    SystemRow row_;
    PopoverSymbol* symbol_;
    QLabel* text_;
};
