// The built application's first launch on a virtual display and a session bus of the
// test's own, read and used over AT-SPI as a screen reader would: without
// "firstRunTourDone" the main window opens with the tour at "1 из 3" and no "Назад";
// "Пропустить" stores the flag; the next launch opens no window, unless the owner asked
// for the window at launch.

#include "AtSpiReader.hpp"
#include "RunningApp.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace firstLaunchTest {
namespace {

using runningApp::RunningApp;
using runningApp::patience;
using runningApp::statusTime;
using runningApp::visibleWindows;

UserDefaults settings() { return *UserDefaults::open(QueueGuardSettings::suite); }

bool holds(const std::optional<std::string>& dump, const std::string& line) {
    return dump && ("\n" + *dump).find("\n" + line + "\n") != std::string::npos;
}

// The main window's frame: "Tavrin Kelvane", followed while the overview shows by the
// machine's line after a dash.
bool holdsMainWindow(const std::optional<std::string>& dump) {
    return holds(dump, "frame|Tavrin Kelvane") ||
           (dump && ("\n" + *dump).find("\nframe|Tavrin Kelvane — ") != std::string::npos);
}

class FirstLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a display and a session bus (run under dbus-run-session and xvfb-run)";
        if (!atSpiReader::available()) GTEST_SKIP() << "python3 is not installed";
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        UserDefaults d = settings();
        d.remove("firstRunTourDone");
        d.remove("monitorAtLaunch");
    }

    // The objects showing once `done` holds of them; the last dump read when it never does.
    std::optional<std::string> dumpWhen(const std::function<bool(const std::optional<std::string>&)>& done) {
        std::optional<std::string> dump;
        pumpUntil([&] { return done(dump = reader.dump()); }, 2 * patience);
        return dump;
    }

    atSpiReader::Reader reader{"tavrin-kelvane"};
};

TEST_F(FirstLaunch, TheTourOpensOnceAndTheWindowThenOnlyWhenAskedFor) {
    {
        RunningApp app({}, true);
        ASSERT_TRUE(app.started());
        const std::optional<std::string> first =
            dumpWhen([](const std::optional<std::string>& dump) { return holds(dump, "label|1 из 3"); });
        ASSERT_TRUE(holds(first, "label|1 из 3")) << first.value_or("(not found over AT-SPI)") << app.err();
        EXPECT_TRUE(holdsMainWindow(first)) << *first;
        EXPECT_TRUE(holds(first, "push button|Пропустить")) << *first;
        EXPECT_FALSE(holds(first, "push button|Назад")) << *first;
        EXPECT_FALSE(settings().flag("firstRunTourDone"));

        // A busy registry can fail a press: the button is pressed until a press goes through,
        // and then the tour is waited for.
        bool pressed = false;
        EXPECT_TRUE(pumpUntil(
            [&] {
                if (settings().flag("firstRunTourDone") == true) return true;
                if (!pressed) pressed = reader.press("Пропустить");
                return false;
            },
            patience));
        const std::optional<std::string> after =
            dumpWhen([](const std::optional<std::string>& dump) { return dump && !holds(dump, "label|1 из 3"); });
        EXPECT_FALSE(holds(after, "label|1 из 3")) << after.value_or("");
        app.signal(SIGTERM);
        EXPECT_EQ(app.finish(patience), 0);
    }
    {
        // A launch without a window may not be known to the accessibility registry yet when
        // it has made its first pass; the display's own list of windows says what it shows.
        RunningApp app({}, true);
        ASSERT_TRUE(app.started());
        const std::optional<std::filesystem::file_time_type> before = statusTime();
        ASSERT_TRUE(pumpUntil([&] { return statusTime() > before; }, 2 * patience)) << app.err();
        EXPECT_EQ(visibleWindows("Tavrin Kelvane"), "");
        if (const std::optional<std::string> dump = reader.dump()) {
            EXPECT_FALSE(holdsMainWindow(dump)) << *dump;
        }
        app.signal(SIGTERM);
        EXPECT_EQ(app.finish(patience), 0);
    }
    settings().set("monitorAtLaunch", true);
    {
        RunningApp app({}, true);
        ASSERT_TRUE(app.started());
        // The window, as the display lists it; what it holds, once the registry knows it.
        EXPECT_TRUE(pumpUntil([] { return !visibleWindows("Tavrin Kelvane").empty(); }, 2 * patience)) << app.err();
        const std::optional<std::string> dump =
            dumpWhen([](const std::optional<std::string>& dump) { return holdsMainWindow(dump); });
        if (holdsMainWindow(dump)) {
            EXPECT_FALSE(holds(dump, "label|1 из 3")) << *dump;
        }
        app.signal(SIGTERM);
        EXPECT_EQ(app.finish(patience), 0);
    }
}

}  // namespace
}  // namespace firstLaunchTest
