// `tavrin-kelvane --try-main` on a virtual display and a session bus of the test's own:
// the main window opens over a preview monitor, which samples only to show and records
// nothing, takes no instance lock and puts nothing in the tray; the program ends with 0
// when told to, and when its window is closed.

#include "AtSpiReader.hpp"
#include "RunningApp.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace tryMainProgramTest {
namespace {

using runningApp::RunningApp;
using runningApp::patience;
using runningApp::visibleWindows;

bool lockIsFree() {
    return Files::FileLock::tryAcquire(VantorStore::directory() / "tavrin-kelvane.lock").has_value();
}

// What a window manager does when the owner closes a window: WM_DELETE_WINDOW in a
// WM_PROTOCOLS message to it (the virtual display runs no window manager of its own).
bool askToClose(xcb_window_t window) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return false;
    }
    auto atom = [x](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const bool sent = message.type != XCB_ATOM_NONE && message.data.data32[0] != XCB_ATOM_NONE &&
                      !xcb_request_check(x, xcb_send_event_checked(x, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                                   reinterpret_cast<const char*>(&message)));
    xcb_disconnect(x);
    return sent;
}

bool holds(const std::optional<std::string>& dump, const std::string& line) {
    return dump && ("\n" + *dump).find("\n" + line + "\n") != std::string::npos;
}

// The main window's frame: "Tavrin Kelvane", followed while the overview shows by the
// machine's line after a dash.
bool holdsMainWindow(const std::optional<std::string>& dump) {
    return holds(dump, "frame|Tavrin Kelvane") ||
           (dump && ("\n" + *dump).find("\nframe|Tavrin Kelvane — ") != std::string::npos);
}

class TryMainOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a display and a session bus (run under dbus-run-session and xvfb-run)";
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
};

}  // namespace

TEST_F(TryMainOnDisplay, TheMainWindowOpensOverAPreviewMonitor) {
    RunningApp app({"--try-main"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return !visibleWindows("Tavrin Kelvane").empty(); }, 2 * patience)) << app.err();
    // What the window holds, as a screen reader finds it: the sidebar's sections.
    if (atSpiReader::available()) {
        atSpiReader::Reader reader("tavrin-kelvane");
        std::optional<std::string> dump;
        pumpUntil([&] { return holdsMainWindow(dump = reader.dump()); }, 2 * patience);
        ASSERT_TRUE(holdsMainWindow(dump)) << dump.value_or("(not found over AT-SPI)");
        EXPECT_NE(dump->find("|Обзор\n"), std::string::npos) << *dump;
    }
    // A preview: nothing sampled is recorded, and another copy may still start for real.
    EXPECT_FALSE(Files::exists(VantorStore::statusFile()));
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(runningApp::occurrences(app.err(), runningApp::noTrayLine), 0) << app.err();
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_EQ(app.out(), "");
}

TEST_F(TryMainOnDisplay, ClosingTheWindowEndsTheProgram) {
    RunningApp app({"--try-main"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return !visibleWindows("Tavrin Kelvane").empty(); }, 2 * patience)) << app.err();
    const std::string ids = visibleWindows("Tavrin Kelvane");
    ASSERT_TRUE(askToClose(static_cast<xcb_window_t>(std::stoul(ids.substr(0, ids.find('\n'))))));
    EXPECT_EQ(app.finish(2 * patience), 0) << app.err();
}

}  // namespace tryMainProgramTest
