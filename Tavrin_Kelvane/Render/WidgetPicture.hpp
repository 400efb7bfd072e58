#pragma once
// The desktop widget of one size over a load summary, for a picture: the widget's own
// drawing (its container and layout) clipped to the rounded corners the desktop gives it.

#include "widget/LoadWidgetView.hpp"

#include <QWidget>

namespace Render {

class WidgetPicture : public QWidget {
public:
    static constexpr double cornerRadius = 22;

    WidgetPicture(WidgetSnapshot summary, LoadWidget::Family family, LoadWidgetView::Look look,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WidgetSnapshot summary_;
    LoadWidget::Family family_;
    LoadWidgetView::Look look_;
};

}  // namespace Render
