#pragma once
// A top-level holder that pads a view on every edge for its picture. Its layout leaves the
// holder's size to the capture: a window whose layout set its limits would pass every later
// change on to the offscreen platform, which takes none and says so on standard error.

#include <QWidget>

namespace Render {

class PaddedHolder : public QWidget {
public:
    explicit PaddedHolder(int padding);
    // Takes `view` into the holder and gives it back.
    template <class View>
    View* hold(View* view) {
        place(view);
        return view;
    }

private:
    void place(QWidget* view);
};

}  // namespace Render
