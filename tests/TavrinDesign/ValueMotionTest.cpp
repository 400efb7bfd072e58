// How a gauge's fraction moves: a glide that arrives without overshooting, or with
// reduced motion a cross-fade of the old picture into the new one within 0.2 seconds.

#include "TavrinDesign/ValueMotion.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace TavrinDesign;

TEST(ValueMotionPath, AGlideArrivesWithoutOvershooting) {
    const auto path = ValueMotionPath::glide(0.2, 0.8);
    EXPECT_DOUBLE_EQ(path.frameAt(0).incoming.fraction, 0.2);
    double previous = 0.2;
    for (double t = 0.01; t < 1.0; t += 0.01) {
        const ValueMotionFrame frame = path.frameAt(t);
        EXPECT_FALSE(frame.outgoing);
        EXPECT_EQ(frame.incoming.opacity, 1.0);
        EXPECT_GE(frame.incoming.fraction, previous) << t;
        EXPECT_LE(frame.incoming.fraction, 0.8) << t;
        previous = frame.incoming.fraction;
    }
    EXPECT_FALSE(path.finishedAt(0.2));
    EXPECT_TRUE(path.finishedAt(1.0));
    EXPECT_EQ(path.frameAt(1.0).incoming.fraction, 0.8);
    // Downwards as well.
    EXPECT_GE(ValueMotionPath::glide(0.9, 0.1).frameAt(0.3).incoming.fraction, 0.1);
}

TEST(ValueMotionPath, ACrossfadeReplacesThePictureWithinTheFade) {
    const auto path = ValueMotionPath::crossfade(0.2, 0.8);
    const ValueMotionFrame start = path.frameAt(0);
    EXPECT_EQ(start.incoming.fraction, 0.8);
    EXPECT_EQ(start.incoming.opacity, 0.0);
    ASSERT_TRUE(start.outgoing);
    EXPECT_EQ(start.outgoing->fraction, 0.2);
    EXPECT_EQ(start.outgoing->opacity, 1.0);

    const ValueMotionFrame middle = path.frameAt(0.1);
    EXPECT_NEAR(middle.incoming.opacity, 0.5, 1e-3);
    ASSERT_TRUE(middle.outgoing);
    EXPECT_NEAR(middle.incoming.opacity + middle.outgoing->opacity, 1.0, 1e-12);
    // Nothing travels: each picture stays at its own fraction.
    EXPECT_EQ(middle.incoming.fraction, 0.8);
    EXPECT_EQ(middle.outgoing->fraction, 0.2);
    // Eased in and out: slower than linear at the start.
    EXPECT_LT(path.frameAt(0.02).incoming.opacity, 0.1);

    EXPECT_FALSE(path.finishedAt(0.19));
    EXPECT_TRUE(path.finishedAt(0.2));
    const ValueMotionFrame end = path.frameAt(0.2);
    EXPECT_EQ(end.incoming, (ValueLayer{0.8, 1.0}));
    EXPECT_FALSE(end.outgoing);
}

void runUntilStill(const TavrinValueMotion& motion) {
    const QDeadlineTimer deadline(30'000);
    while (motion.isMoving() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The frame shown just after a motion to `fraction` began: the motion runs on the wall
// clock, so a frame read after the test was held up longer than the shortest motion
// (a busy machine) tells nothing; such a try is made again from rest.
ValueMotionFrame frameJustAfter(TavrinValueMotion& motion, double from, double fraction) {
    ValueMotionFrame frame;
    for (int attempt = 0; attempt < 20; ++attempt) {
        runUntilStill(motion);
        motion.setFraction(from);
        runUntilStill(motion);
        QElapsedTimer taken;
        taken.start();
        motion.setFraction(fraction);
        frame = motion.frame();
        if (taken.elapsed() < 100) return frame;
    }
    ADD_FAILURE() << "never read a frame within 100 ms of the start";
    return frame;
}

TEST(ValueMotion, TheFirstFractionIsShownAtOnceAndLaterOnesMoveThere) {
    QWidget view;
    TavrinValueMotion motion(view);
    EXPECT_FALSE(motion.reduceMotion());
    motion.setFraction(0.3);
    EXPECT_FALSE(motion.isMoving());
    EXPECT_EQ(motion.frame().incoming, (ValueLayer{0.3, 1.0}));

    EXPECT_LT(frameJustAfter(motion, 0.3, 0.7).incoming.fraction, 0.7);
    EXPECT_TRUE(motion.isMoving());
    runUntilStill(motion);
    EXPECT_FALSE(motion.isMoving());
    EXPECT_EQ(motion.frame().incoming, (ValueLayer{0.7, 1.0}));
}

TEST(ValueMotion, WithReducedMotionTheNewPictureFadesIn) {
    QWidget view;
    TavrinValueMotion motion(view);
    motion.setReduceMotion(true);
    motion.setFraction(0.3);
    const ValueMotionFrame frame = frameJustAfter(motion, 0.3, 0.7);
    EXPECT_EQ(frame.incoming.fraction, 0.7);
    ASSERT_TRUE(frame.outgoing);
    EXPECT_EQ(frame.outgoing->fraction, 0.3);
    runUntilStill(motion);
    EXPECT_EQ(motion.frame().incoming, (ValueLayer{0.7, 1.0}));
    EXPECT_FALSE(motion.frame().outgoing);
}

}  // namespace
