#pragma once
// Standard label and buttons that keep their last drawing (see PaintCache): a window
// shown again copies them instead of laying their text out and drawing them through the
// style. They draw what the plain widgets draw and are found and driven as those are.

#include "TavrinDesign/PaintCache.hpp"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <cstddef>

namespace TavrinDesign {

class KeptLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t content() const;
    void draw(QPainter& painter);

    PaintCache picture_;
};

class KeptPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintCache picture_;
};

class KeptToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    // What a subclass draws over the button, and the sum of what that drawing shows.
    virtual void drawOver(QPainter&) {}
    virtual std::size_t overContent() const { return 0; }

private:
    PaintCache picture_;
};

}  // namespace TavrinDesign
