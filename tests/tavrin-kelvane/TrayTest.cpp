// The built application's menu-bar items, on the test's own session bus and a virtual
// display: a panel of the test's own takes the items, reads their tooltips and uses their
// menus; without a panel the application says once that it runs without items.

#include "FakeTrayWatcher.hpp"
#include "RunningApp.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace trayTest {
namespace {

using fakeTrayWatcher::FakeTrayWatcher;
using runningApp::RunningApp;
using runningApp::patience;
using runningApp::statusTime;

UserDefaults settings() { return *UserDefaults::open(QueueGuardSettings::suite); }

// The registered item whose tooltip begins with `title`.
std::optional<QString> itemTitled(const FakeTrayWatcher& watcher, const std::string& title) {
    for (const QString& item : watcher.items()) {
        std::optional<std::string> tip = fakeTrayWatcher::toolTipTitle(item);
        if (tip && tip->rfind(title, 0) == 0) return item;
    }
    return std::nullopt;
}

}  // namespace

TEST(Tray, ThePanelGetsTheMainItemAndTheChosenMetricsFollowTheSettings) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under a virtual display";
    FakeTrayWatcher watcher;
    ASSERT_TRUE(watcher.registered()) << "runs on a session bus of its own";
    RunningApp app({}, true);
    ASSERT_TRUE(app.started());

    ASSERT_TRUE(pumpUntil([&] { return watcher.items().size() == 1; }, patience)) << app.err();
    const QString main = watcher.items().first();
    // The main item's tooltip is the load in one line, as of the latest sample.
    EXPECT_TRUE(pumpUntil(
        [&] {
            std::optional<VantorSnapshot> status = VantorStore::cachedStatus(1e9);
            return status && fakeTrayWatcher::toolTipTitle(main) == Compact::line(*status);
        },
        patience));
    // Two passes later (the first of them wholly applied), still one item.
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<std::filesystem::file_time_type> before = statusTime();
        ASSERT_TRUE(pumpUntil([&] { return statusTime() > before; }, patience)) << app.err();
    }
    EXPECT_EQ(watcher.items().size(), 1);

    UserDefaults defaults = settings();
    defaults.set("barLayout", std::string("separate"));
    defaults.set("barMetrics", std::string("memory,cpu"));
    ASSERT_TRUE(pumpUntil([&] { return watcher.items().size() == 3; }, patience)) << app.err();
    std::optional<QString> memory, cpu;
    ASSERT_TRUE(pumpUntil([&] { return (memory = itemTitled(watcher, "Память")) && (cpu = itemTitled(watcher, "Процессор")); }, patience));

    // The panel's menu of a metric item offers to take it out of the bar.
    std::optional<int> remove;
    EXPECT_TRUE(pumpUntil(
        [&] {
            for (const auto& entry : fakeTrayWatcher::menuEntries(*memory))
                if (entry.label == "Убрать из панели") remove = entry.id;
            return remove.has_value();
        },
        patience));
    ASSERT_TRUE(remove);
    ASSERT_TRUE(fakeTrayWatcher::clickMenuEntry(*memory, *remove));
    EXPECT_TRUE(pumpUntil([&] { return settings().text("barMetrics") == std::string("cpu"); }, patience));
    EXPECT_TRUE(pumpUntil([&] { return watcher.items().size() == 2 && !watcher.items().contains(*memory); }, patience));
    EXPECT_TRUE(watcher.items().contains(*cpu));

    // The main item's menu has no such entry.
    bool mainHasRemove = false;
    for (const auto& entry : fakeTrayWatcher::menuEntries(main)) mainHasRemove |= entry.label == "Убрать из панели";
    EXPECT_FALSE(mainHasRemove);

    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_EQ(runningApp::occurrences(app.err(), runningApp::noTrayLine), 0);
}

TEST(Tray, WithoutAPanelTheApplicationSaysSoOnceAndRunsOn) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under a virtual display";
    RunningApp app({}, true);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(pumpUntil([&] { return app.err().find(runningApp::noTrayLine) != std::string::npos; }, 30 + patience));
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_EQ(runningApp::occurrences(app.err(), runningApp::noTrayLine), 1);
}

}  // namespace trayTest
