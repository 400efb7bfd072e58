// Drives a gauge's shown fraction: every change of the fraction glides there on a
// spring, or, with reduced motion, cross-fades the old picture into the new one. It
// repaints its view on each step; the view paints `frame()`. Owned by its view.
#pragma once

#include "TavrinDesign/ValueMotionPath.hpp"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

class QWidget;

namespace TavrinDesign {

class TavrinValueMotion {
public:
    explicit TavrinValueMotion(QWidget& view);
    ~TavrinValueMotion();
    TavrinValueMotion(const TavrinValueMotion&) = delete;
    TavrinValueMotion& operator=(const TavrinValueMotion&) = delete;

    // The first fraction is shown at once; each later change moves there.
    void setFraction(double fraction);
    [[nodiscard]] double fraction() const { return path_.target(); }

    // Reduced motion as the desktop asks for it (DesktopLook.hpp), unless set here.
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
    [[nodiscard]] bool reduceMotion() const;

    [[nodiscard]] ValueMotionFrame frame() const;
    [[nodiscard]] bool isMoving() const { return ticks_.isActive(); }
    // How many motions of the GUI thread are moving now (a capture waits for them).
    [[nodiscard]] static int movingNow();

private:
    [[nodiscard]] double elapsed() const;
    void step();
    void startTicks();
    void stopTicks();

    QWidget& view_;
    ValueMotionPath path_ = ValueMotionPath::still(0.0);
    QElapsedTimer clock_;
    QTimer ticks_;
    std::optional<bool> reduceMotion_;
    bool started_ = false;
};

}  // namespace TavrinDesign
