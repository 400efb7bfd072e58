// The low-disk panel on a real X display (the test entry runs it under xvfb-run): it sits
// at the top right of the screen's free area and leaves the focus where it was. Skipped on
// the offscreen platform the other entries use.

#include "LowDiskScene.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace lowDiskOnDisplayTest {
namespace {

TEST(LowDiskOnDisplay, ThePanelSitsTopRightAndTakesNoFocus) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    QWidget focused;
    focused.setWindowTitle(QStringLiteral("focused test window"));
    focused.resize(300, 200);
    focused.show();
    focused.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusWindow() == focused.windowHandle(); }));

    LowDiskScene scene;
    scene.setFree(std::int64_t{4} << 30);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.shown());
    QWidget* panel = scene.lowDisk().panel();
    ASSERT_TRUE(pumpUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));

    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    auto placed = [&] {
        const QRect frame = panel->frameGeometry();
        return frame.x() + frame.width() == room.x() + room.width() - 16 && frame.y() == room.y() + 12;
    };
    EXPECT_TRUE(pumpUntil(placed)) << panel->frameGeometry().x() << "," << panel->frameGeometry().y();
    // Whatever the display server had to say about the focus has arrived.
    QGuiApplication::sync();
    pumpQueued();
    EXPECT_EQ(QGuiApplication::focusWindow(), focused.windowHandle());
}

}  // namespace
}  // namespace lowDiskOnDisplayTest
