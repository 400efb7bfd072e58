/*
 * Grabs one key combination on the X11 root window and recognises its presses in the application's
 * native events; separately it holds a keyboard grab for the active terminal window.
 * registerHotkey records the keycode and modifiers that nativeEventFilter compares with each press
 * and that ungrab needs for the release. The keyboard grab depends on the stored flag, the active
 * window's id and whether a grab is already held. Activation, switching the setting on and the
 * retry timer all lead to grabKeyboard. Off the xcb platform there is no connection, so neither
 * grab is made.
 */
#include "Tavrin_Kelvane/Terminals/TerminalHotkey.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <iostream>

namespace {

constexpr std::uint16_t kMod2 = XCB_MOD_MASK_2;  // Num Lock
constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;

// Null means "not on X11", and callers then skip their work. The connection belongs to Qt and must
// not be closed here.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The first screen's root, or XCB_NONE when the server lists no screen.
xcb_window_t rootWindow(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

}  // namespace

const std::array<TerminalHotkey::Choice, 5>& TerminalHotkey::choices() {
    // The first entry's keysym 0 is what registerHotkey reads as "nothing to grab".
    static const std::array<Choice, 5> table{{
        {"none", "Нет", 0, 0},
        {"optSpace", "Alt+Пробел", 0x20, XCB_MOD_MASK_1},
        {"ctrlGrave", "Ctrl+`", 0x60, XCB_MOD_MASK_CONTROL},
        {"optGrave", "Alt+`", 0x60, XCB_MOD_MASK_1},
        {"cmdF12", "Super+F12", 0xffc9, XCB_MOD_MASK_4},
    }};
    return table;
}

std::optional<TerminalHotkey::Choice> TerminalHotkey::choice(std::string_view id) {
    for (const Choice& c : choices())
        if (c.id == id) return c;
    return std::nullopt;
}

TerminalHotkey::TerminalHotkey(UserDefaults defaults, std::function<void()> pressed)
    : defaults_(std::move(defaults)), pressed_(std::move(pressed)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
    // Single shot: a refused grab schedules one further attempt, and only another refusal starts
    // the timer again.
    retryGrab_.setSingleShot(true);
    retryGrab_.setInterval(250);
    connect(&retryGrab_, &QTimer::timeout, this, [this] { grabKeyboard(); });
}

TerminalHotkey::~TerminalHotkey() {
    // The X server ties both grabs to the connection, not to this object, so they would outlive it
    // if they were not released here.
    ungrab();
    terminalDeactivated();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void TerminalHotkey::ungrab() {
    xcb_connection_t* c = x11Connection();
    if (!c || keycode_ == 0) {
        keycode_ = 0;
        return;
    }
    xcb_window_t root = rootWindow(c);
    // Must release the same four masks that registerHotkey grabs. For Alt+Space, modifiers 8,
    // these are 8, 24 with Num Lock, 10 with Caps Lock and 26 with both.
    for (std::uint16_t extra : {std::uint16_t(0), kMod2, kLock, std::uint16_t(kMod2 | kLock)})
        xcb_ungrab_key(c, keycode_, root, static_cast<std::uint16_t>(modifiers_ | extra));
    xcb_flush(c);
    keycode_ = 0;
}

bool TerminalHotkey::registerHotkey() {
    // The previous key goes first, so each failure below leaves no hot key instead of one that no
    // longer matches the stored choice.
    ungrab();
    std::optional<Choice> chosen = choice(defaults_.text("terminalHotkey").value_or("none"));
    if (!chosen || chosen->keysym == 0) return false;
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, chosen->keysym);
    xcb_key_symbols_free(symbols);
    // The list of keycodes ends with XCB_NO_SYMBOL, so a list that starts with it is empty. It is
    // allocated separately from the symbol table and has to be freed on both paths.
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        std::cerr << "tavrin-kelvane: the terminal hot key " << chosen->label << " has no key on this keyboard\n";
        return false;
    }
    std::uint8_t code = codes[0];
    std::free(codes);
    xcb_window_t root = rootWindow(c);
    // Num Lock and Caps Lock must not keep the key from working: each combination is
    // grabbed. Another client holding any of them makes the key taken.
    bool taken = false;
    std::vector<std::uint16_t> grabbed;
    for (std::uint16_t extra : {std::uint16_t(0), kMod2, kLock, std::uint16_t(kMod2 | kLock)}) {
        std::uint16_t mods = static_cast<std::uint16_t>(chosen->modifiers | extra);
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict on this one grab, so the loop can stop at the first
        // refusal.
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            taken = true;
            break;
        }
        grabbed.push_back(mods);
    }
    if (taken) {
        // All four or none: the combinations already obtained are given back, otherwise the key
        // would work only in some lock states.
        for (std::uint16_t mods : grabbed) xcb_ungrab_key(c, code, root, mods);
        xcb_flush(c);
        std::cerr << "tavrin-kelvane: the terminal hot key " << chosen->label << " is taken by another program\n";
        return false;
    }
    // Set only after every grab succeeded, since a nonzero keycode_ is what registered(), ungrab
    // and the event filter take as "grabbed".
    keycode_ = code;
    modifiers_ = chosen->modifiers;
    return true;
}

bool TerminalHotkey::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (keycode_ == 0 || type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Lock bits are dropped before comparing: Alt+Space with Num Lock on arrives as 24 and becomes
    // 8. Other modifiers stay, so an added Shift is no match.
    std::uint16_t state = static_cast<std::uint16_t>(press->state & ~(kMod2 | kLock));
    if (press->detail != keycode_ || state != modifiers_) return false;
    // The toggle runs after the event's dispatch, never inside it.
    QPointer<TerminalHotkey> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self && self->pressed_) self->pressed_(); }, Qt::QueuedConnection);
    // True ends the event here; Qt does not process the key press any further.
    return true;
}

void TerminalHotkey::setSecureInput(bool on, std::uintptr_t activeTerminal) {
    try {
        defaults_.set("terminalSecureInput", on);
    } catch (const DefaultsError& e) {
        std::cerr << "tavrin-kelvane: secure keyboard entry not stored: " << e.what() << '\n';
    }
    // Switching on still passes through grabKeyboard, which reads the stored flag again; switching
    // off releases the grab whether or not the flag could be stored.
    if (on && activeTerminal != 0) terminalActivated(activeTerminal);
    else terminalDeactivated();
}

void TerminalHotkey::terminalActivated(std::uintptr_t window) {
    activeTerminal_ = window;
    grabKeyboard();
}

void TerminalHotkey::grabKeyboard() {
    // Read afresh on each attempt, so a retry that fires after the setting was switched off does
    // nothing.
    bool wanted = defaults_.flag("terminalSecureInput").value_or(false);
    if (!wanted || secureOn_ || activeTerminal_ == 0) return;
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 1, static_cast<xcb_window_t>(activeTerminal_), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr);
    // A refused grab counts as off. Another client holding the keyboard that moment (an open
    // menu, a drag) or a window not shown yet refuses it: it is tried again while the
    // terminal window stays active.
    secureOn_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!secureOn_) retryGrab_.start();
}

void TerminalHotkey::terminalDeactivated() {
    // Cleared before the early return: even when no grab is held, a pending retry must not take
    // the keyboard for a window that is no longer active.
    activeTerminal_ = 0;
    retryGrab_.stop();
    if (!secureOn_) return;
    secureOn_ = false;
    if (xcb_connection_t* c = x11Connection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}
