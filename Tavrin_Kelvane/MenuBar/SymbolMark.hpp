#pragma once
// A symbol of the menu bar's set (BarSymbols), filled with one colour, 16 points square.

#include <QColor>
#include <QWidget>

#include <string_view>

class SymbolMark : public QWidget {
public:
    static constexpr int side = 16;

    SymbolMark(std::string_view name, QColor color, QWidget* parent);

    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string_view name_;
    QColor color_;
};
