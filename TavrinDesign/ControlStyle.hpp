// The look of the standard controls on every window, over Qt's Fusion style: push
// buttons, prominent buttons, check boxes, radio buttons and the edges of text fields
// are drawn straight from the palette's roles (ControlPalette.hpp), so what the
// palette's contrast promises is what is drawn; Fusion would lighten and wash out a
// button's colour and draw the edge of an empty check box from the window colour, which
// vanishes in the dark.
#pragma once

#include <QProxyStyle>

class QAbstractButton;
class QStyleOptionToolButton;
class QApplication;

namespace TavrinDesign {

class ControlStyle : public QProxyStyle {
public:
    ControlStyle();

    using QProxyStyle::polish;
    // Labels follow their window's writing direction (LabelDirection.hpp).
    void polish(QWidget* widget) override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // A bordered push button is wide enough to keep its label clear of its edge.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;
    // Qt's own symbols, with those of a toolbar's extension button read as the PNGs they
    // are when first drawn (PngFilesIcon.hpp): an icon read by file name asks every image
    // plugin first, which maps each of them and their codecs at the start of the first
    // window with a toolbar, for a button that shows only when the toolbar overflows.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    void drawMarkBesideText(const QStyleOptionToolButton& tool, QPainter& painter, const QWidget* widget) const;
};

// Marks the button its window's prominent one: bordered and filled with the product's
// accent, its text in the colour that reads on it; disabled, it looks like any disabled
// button.
void makeProminent(QAbstractButton& button);
[[nodiscard]] bool isProminent(const QWidget* widget);

// Puts the control style on the application and gives it the control palette of the
// appearance the desktop shows.
void useControlStyle(QApplication& application);

}  // namespace TavrinDesign
