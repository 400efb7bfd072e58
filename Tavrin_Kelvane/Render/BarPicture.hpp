#pragma once
// Menu-bar images shown for a picture: in a row, centred vertically, a fixed distance
// apart, each in the window's text colour (the images are templates: only their alpha
// counts), with 8 units at the sides and 3 above and below.

#include <QImage>
#include <QWidget>

#include <vector>

namespace Render {

class BarPicture : public QWidget {
public:
    static constexpr int sideMargin = 8;
    static constexpr int topMargin = 3;

    explicit BarPicture(std::vector<QImage> images, double spacing = 0, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF contentSize() const;

    std::vector<QImage> images_;
    double spacing_;
};

}  // namespace Render
