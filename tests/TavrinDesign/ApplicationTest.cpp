// The test program's application paints without a display.

#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(DesignTestApplication, RunsOnTheOffscreenPlatform) {
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}
