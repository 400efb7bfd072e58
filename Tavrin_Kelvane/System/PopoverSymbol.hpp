#pragma once
// One popover symbol by name, drawn in a tint resolved against the palette at each
// paint (so light and dark follow the window); name and tint change in place.

#include <QWidget>

#include <string>
#include <string_view>

class PopoverSymbol : public QWidget {
public:
    enum class Tint { primary, secondary, orange };

    // A frame `width` wide and `height` high; the symbol is the largest square inside it.
    PopoverSymbol(std::string_view name, Tint tint, int width, int height, QWidget* parent);

    void set(std::string_view name, Tint tint);
    const std::string& name() const { return name_; }
    Tint tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    Tint tint_;
};
