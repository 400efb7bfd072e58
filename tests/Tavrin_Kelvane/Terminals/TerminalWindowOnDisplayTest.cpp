// Terminal windows on a real X display (the suite's display entry runs them under
// xvfb-run): the font-size keys pressed as a US keyboard sends them, through the X server
// and the display's own key map, and the hot-key window on every desktop under a window
// manager of the test's own. Skipped offscreen.

#include "SchemeWindows.hpp"

#include "EventLoop.hpp"
#include "WindowManager.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace terminalWindowOnDisplayTest {
namespace {

using onDisplay::output;

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A shown terminal window whose one pane stands for a session, with what it would send the
// session kept.
struct KeyedWindow {
    SchemeWindows w;
    TerminalWindowController* controller = new TerminalWindowController(*w.terminals, false, SessionPane::make(*w.terminals));
    HostTerminalView* view = dynamic_cast<SessionPane*>(controller->paneViews().front())->view();
    std::string sent;

    KeyedWindow() {
        w.windows.push_back(controller);
        view->session = "s1";
        view->links.broadcastPanes = nullptr;
        view->links.input = [this](const std::string&, std::string_view bytes) { sent += bytes; };
        controller->window()->resize(600, 300);
        controller->present();
    }
    ~KeyedWindow() { view->links.input = nullptr; }
    QString id() const { return QString::number(controller->window()->winId()); }
    bool active() const { return QGuiApplication::focusWindow() == controller->window()->windowHandle(); }
};

// Each key as xdotool has the X server send it: "ctrl+shift+equal" is what a US keyboard
// sends for Ctrl+Shift++, and "ctrl+KP_Add" the keypad's plus. Ctrl+= stays the program's.
TEST(TerminalWindowOnDisplay, TheFontSizeKeysWorkAsTheKeyboardSendsThemAndTypeNothing) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    const struct {
        const char* keys;
        double delta;  // fontDelta after the key, from 0
        bool typed;    // the key goes to the session
    } cases[] = {
        {"ctrl+shift+equal", 1, false},
        {"ctrl+KP_Add", 1, false},
        {"ctrl+shift+minus", -1, false},
        {"ctrl+equal", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        KeyedWindow k;
        output(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), k.id()});
        ASSERT_TRUE(pumpUntil([&] { return k.active() && k.view->hasFocus(); }));
        output(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(c.keys)});
        if (c.typed) {
            EXPECT_TRUE(pumpUntil([&] { return !k.sent.empty(); }));
            EXPECT_EQ(k.view->fontDelta, 0);
            continue;
        }
        EXPECT_TRUE(pumpUntil([&] { return k.view->fontDelta == c.delta; }, eventPatience / 3)) << k.view->fontDelta;
        // Ctrl+Shift+0 takes it back.
        output(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+0")});
        EXPECT_TRUE(pumpUntil([&] { return k.view->fontDelta == 0; }, eventPatience / 3)) << k.view->fontDelta;
        EXPECT_EQ(k.sent, "") << "typed into the session";
    }
}

// A window's 32-bit property, read over a connection of the test's own.
std::vector<std::uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<std::uint32_t> values;
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (atom) {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, type, 0, 64), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return values;
}

// Whether the window is on the screen now: mapped, and its frame too.
bool viewable(const QWidget& window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window.winId())), nullptr);
    const bool seen = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    xcb_disconnect(c);
    return seen;
}

// The hot-key window asks for every desktop, and the window manager puts it there: it stays
// on the screen when the owner moves to another desktop, where an ordinary window goes.
TEST(TerminalWindowOnDisplay, TheHotKeyWindowStaysOnEveryDesktop) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    onDisplay::WindowManager manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start";
    SchemeWindows w;
    auto* hotkey = new TerminalWindowController(*w.terminals, true, SessionPane::make(*w.terminals));
    w.windows.push_back(hotkey);
    QWidget& window = *hotkey->window();
    ASSERT_TRUE(onDisplay::showManaged(window));
    QWidget ordinary;
    ordinary.resize(300, 200);
    ASSERT_TRUE(onDisplay::showManaged(ordinary));

    const auto desktop = [](const QWidget& of) {
        return property(static_cast<xcb_window_t>(of.winId()), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    };
    EXPECT_TRUE(pumpUntil([&] { return desktop(window) == std::vector<std::uint32_t>{0xFFFFFFFF}; }));

    output(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("1")});
    ASSERT_TRUE(pumpUntil([&] { return !viewable(ordinary); })) << "the window manager did not change desktops";
    EXPECT_TRUE(viewable(window));
    output(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QStringLiteral("0")});
    ordinary.hide();
    window.hide();
}

}  // namespace
}  // namespace terminalWindowOnDisplayTest
