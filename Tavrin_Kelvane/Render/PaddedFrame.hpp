#pragma once
// A plain widget that holds views one under another, a margin inside its edges: the
// padding a picture puts around a view, or a settings pane's column of views.

#include <QWidget>

class QVBoxLayout;

namespace Render {

class PaddedFrame : public QWidget {
public:
    explicit PaddedFrame(int margin, int spacing = 0, QWidget* parent = nullptr);

    // Takes `view` in below the views it holds.
    void add(QWidget* view);

private:
    QVBoxLayout* column_ = nullptr;
};

// A settings pane's views as the settings window lays them out: 680 wide, 20 inside its
// edges, 18 apart.
class PaneColumn : public PaddedFrame {
public:
    explicit PaneColumn(QWidget* parent = nullptr);
};

}  // namespace Render
