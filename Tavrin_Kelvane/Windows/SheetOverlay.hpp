#pragma once
// A panel shown over a window's content, not a window of its own: a dimmed layer over the
// whole window that takes every click, and the panel on it, centred across and a little
// below the top edge, framed in the window's colour. It follows the window's size and the
// panel's, as the panel's content changes (a line shown in it makes it taller). While it
// is shown the focus is the panel's: it starts on the panel's default button (else its
// first control) and Tab goes round the panel's own controls. Only the panel's own
// controls close it (by deleting the overlay or calling `close`).

#include <QPointer>
#include <QWidget>

class SheetOverlay : public QWidget {
public:
    // `panel` becomes the overlay's child; the overlay covers `window` at once.
    SheetOverlay(QWidget& window, QWidget* panel);

    QWidget* panel() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    void focusPanel();
    bool takesFocus(const QWidget& widget) const;

    QPointer<QWidget> panel_;
    QWidget* frame_ = nullptr;
};
