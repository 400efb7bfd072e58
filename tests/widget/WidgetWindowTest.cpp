// The widget's window in this process (offscreen): how often it reads the summary when the
// application asks for reloads in a burst.

#include "EventLoop.hpp"

#include "Platform/Files.hpp"
#include "widget/WidgetWindow.hpp"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace widgetWindowTest {
namespace {

// A user id no one has: the window's one-per-size name is its own, apart from any widget
// another test runs.
constexpr uid_t nobodysUid = 4'000'000'001u;

TEST(WidgetWindow, ABurstOfReloadsIsReadAtMostTenTimesASecondAndTheLastIsRead) {
    ASSERT_TRUE(Files::createDirectories(LoadWidget::groupFolder()));
    int loads = 0;
    LoadWidget::Provider provider;
    provider.load = [&] {
        ++loads;
        return WidgetSnapshot::load(LoadWidget::snapshotFile());
    };
    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::small, nobodysUid);
    ASSERT_TRUE(instance);
    // One copy per size and user.
    EXPECT_FALSE(WidgetInstance::take(LoadWidget::Family::small, nobodysUid));
    EXPECT_TRUE(WidgetInstance::take(LoadWidget::Family::medium, nobodysUid));
    WidgetWindow window(LoadWidget::Family::small, std::move(*instance), provider);
    EXPECT_EQ(loads, 1);

    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), std::to_string(i) + "\n"));
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double burstMs = static_cast<double>(burst.elapsed());
    // The last request is read, at the latest once the tenth of a second is over.
    ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), "last\n"));
    const int beforeLast = loads;
    EXPECT_TRUE(pumpUntil([&] { return loads > beforeLast; }));
    const double allMs = static_cast<double>(burst.elapsed());
    EXPECT_LE(loads - 1, 1 + static_cast<int>(allMs / 100)) << allMs << " ms";
    // The burst's own requests were read meanwhile, not only after it (it lasts over 0.2 s).
    EXPECT_GE(loads, 3) << burstMs << " ms";
    // Nothing else is read after it.
    const int settled = loads;
    pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(loads, settled);
}

}  // namespace
}  // namespace widgetWindowTest
