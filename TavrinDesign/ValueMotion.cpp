/*
 * Runs a fraction's motion off a timer: setFraction() picks a path and restarts the clock, each
 * tick repaints the view, and frame() evaluates the path at the elapsed time. When the path has
 * finished, step() stops the timer and leaves a still path at the target. The count of moving
 * instances is shared and has to change together with the timer's active state.
 */
#include "TavrinDesign/ValueMotion.hpp"

#include "TavrinDesign/DesktopLook.hpp"

#include <QWidget>

namespace TavrinDesign {

namespace {
constexpr int frameIntervalMs = 16;
// Motions live on the GUI thread only.
int moving = 0;
}  // namespace

int TavrinValueMotion::movingNow() { return moving; }

// A motion destroyed halfway still has to leave the shared count.
TavrinValueMotion::~TavrinValueMotion() { stopTicks(); }

void TavrinValueMotion::startTicks() {
    // Only the change from idle to running counts, so a new target during a motion does not count
    // twice.
    if (!ticks_.isActive()) ++moving;
    ticks_.start();
}

void TavrinValueMotion::stopTicks() {
    if (ticks_.isActive()) --moving;
    ticks_.stop();
}

TavrinValueMotion::TavrinValueMotion(QWidget& view) : view_(view) {
    ticks_.setInterval(frameIntervalMs);
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, &view_, [this] { step(); });
}

double TavrinValueMotion::elapsed() const { return clock_.isValid() ? double(clock_.nsecsElapsed()) / 1e9 : 0.0; }

void TavrinValueMotion::setFraction(double fraction) {
    if (!started_) {
        started_ = true;
        path_ = ValueMotionPath::still(fraction);
        view_.update();
        return;
    }
    // Setting the same target again lets a running motion go on instead of restarting it.
    if (fraction == path_.target()) return;
    // A change during a motion starts from what is on screen now.
    const double shown = frame().incoming.fraction;
    path_ = reduceMotion() ? ValueMotionPath::crossfade(shown, fraction) : ValueMotionPath::glide(shown, fraction);
    clock_.start();
    startTicks();
    view_.update();
}

bool TavrinValueMotion::reduceMotion() const { return reduceMotion_.value_or(desktopReducesMotion()); }

ValueMotionFrame TavrinValueMotion::frame() const { return path_.frameAt(elapsed()); }

void TavrinValueMotion::step() {
    if (path_.finishedAt(elapsed())) {
        stopTicks();
        path_ = ValueMotionPath::still(path_.target());
        clock_.invalidate();
    }
    view_.update();
}

}  // namespace TavrinDesign
