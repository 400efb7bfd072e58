// Secure keyboard entry on a real X display (the suite's display entry runs it under
// xvfb-run): the grab that another client's grab refused is taken once that client lets go,
// and given back when the terminal window stops being active. Skipped offscreen.

#include "EventLoop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHotkey.hpp"
#include "TestFolder.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace secureInputOnDisplayTest {
namespace {

// Another client of the display, which can hold the whole keyboard.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(c); }
    bool grab() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }
    void letGo() {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
};

TEST(SecureInputOnDisplay, ARefusedGrabIsTakenOnceTheOtherClientLetsGoAndGivenBackOnDeactivation) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open("secure-input-test", folder.path());
    ASSERT_TRUE(defaults);
    TerminalHotkey hotkey(std::move(*defaults), [] {});
    hotkey.setSecureInput(true, 0);

    QWidget window;
    window.resize(240, 120);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    OtherClient other;
    ASSERT_TRUE(other.grab());
    hotkey.terminalActivated(static_cast<std::uintptr_t>(window.winId()));
    EXPECT_FALSE(hotkey.secureInputOn()) << "the other client holds the keyboard";
    other.letGo();
    EXPECT_TRUE(pumpUntil([&] { return hotkey.secureInputOn(); }));
    EXPECT_FALSE(other.grab()) << "the terminal window holds the keyboard";

    hotkey.terminalDeactivated();
    EXPECT_FALSE(hotkey.secureInputOn());
    EXPECT_TRUE(pumpUntil([&] { return other.grab(); }));
    other.letGo();
}

}  // namespace
}  // namespace secureInputOnDisplayTest
