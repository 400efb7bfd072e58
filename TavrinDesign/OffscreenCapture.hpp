// Pictures of views drawn off screen: the view laid out at the size asked for, given time
// to settle, painted over an opaque background with a margin around it, and written as a
// PNG file that appears whole or not at all. The tests' pictures and the documentation's
// are made here alike.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace TavrinDesign {

// The palette windows and their controls are drawn with in each appearance.
[[nodiscard]] QPalette paletteOf(Appearance appearance);

struct CaptureOptions {
    Appearance appearance = Appearance::light;
    // Around the view: above and below it, and on each side.
    int verticalMargin = 2;
    int sideMargin = 0;
    // Shows where the view paints nothing; absent: the appearance's window colour.
    std::optional<QColor> background;

    // natural: the view's own size hint; heightForWidth: `size.width()` wide, as high as
    // the view wants at that width; exact: `size`.
    enum class Sizing { natural, heightForWidth, exact };
    Sizing sizing = Sizing::natural;
    QSize size;

    // Pixels per drawing unit; 0: QT_SCALE_FACTOR when it is set, else 1.
    double scale = 0;
    // Seconds the event loop runs before the picture is taken; 0: until nothing is left
    // to do. Then up to `motionWait` seconds more while a value motion is still moving.
    double settle = 0;
    double motionWait = 0;

    // A window's title: a strip of `titleStripHeight` drawing units in the window colour,
    // 5 % darker, with the title centred, tops the picture (offscreen windows have no
    // frame of their own).
    std::optional<QString> title;
    static constexpr int titleStripHeight = 28;
};

class OffscreenCapture {
public:
    // Lays `view` out, lets it settle and paints it. A window that is not shown is shown
    // off screen for the capture (with the appearance's palette) and hidden again.
    [[nodiscard]] static QImage capture(QWidget& view, const CaptureOptions& options);
    // Writes `image` as PNG into `file` through a temporary file beside it; false when it
    // cannot be written (the file is then left as it was).
    [[nodiscard]] static bool write(const QImage& image, const std::filesystem::path& file);
    // Both in one.
    [[nodiscard]] static bool capture(QWidget& view, const CaptureOptions& options, const std::filesystem::path& file);

    // Runs the event loop until nothing is left to do (posted events, deferred deletes,
    // layouts), or for `seconds` when more than 0.
    static void settle(double seconds);
};

}  // namespace TavrinDesign
