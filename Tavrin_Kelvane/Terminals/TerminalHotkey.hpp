#pragma once
// The terminal's two system-wide features on X11: a hot key chosen from a short list that
// drops a terminal window over the top half of the screen and hides it again, and secure
// keyboard entry, which here means that while it is on and a terminal window is active the
// application holds the keyboard grab, so no other client of the display can take it.
// Neither exists off X11.

#include "Platform/UserDefaults.hpp"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TerminalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    struct Choice {
        std::string_view id;
        std::string_view label;
        std::uint32_t keysym;     // X key symbol; 0 for none
        std::uint16_t modifiers;  // X modifier mask: Control 4, Mod1 (Alt) 8, Mod4 (Super) 64
    };
    static const std::array<Choice, 5>& choices();
    static std::optional<Choice> choice(std::string_view id);

    // `pressed` runs on the GUI thread, after the key's event has been handled.
    TerminalHotkey(UserDefaults defaults, std::function<void()> pressed);
    ~TerminalHotkey() override;

    // (Re)grabs the key stored under `terminalHotkey`; false when none is grabbed (none
    // chosen, not on X11, or the key is taken: then one line on standard error says so).
    bool registerHotkey();
    bool registered() const { return keycode_ != 0; }

    // Stores `terminalSecureInput` and applies it to `activeTerminal` (the active terminal
    // window's native id, 0 when none is active).
    void setSecureInput(bool on, std::uintptr_t activeTerminal);
    // A terminal window became active, or stopped being active / closed.
    void terminalActivated(std::uintptr_t window);
    void terminalDeactivated();
    bool secureInputOn() const { return secureOn_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void ungrab();
    void grabKeyboard();

    UserDefaults defaults_;
    std::function<void()> pressed_;
    std::uint8_t keycode_ = 0;
    std::uint16_t modifiers_ = 0;
    bool secureOn_ = false;
    std::uintptr_t activeTerminal_ = 0;  // the active terminal window, 0 when none is
    QTimer retryGrab_;
};
