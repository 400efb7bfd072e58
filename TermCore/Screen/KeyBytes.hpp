#pragma once
// What a terminal sends for a key: the bytes an xterm-style terminal writes to the program
// for a key press with its modifiers, in the cursor and keypad modes the program chose.

#include <cstdint>
#include <string>

namespace Term {

enum class Key : std::uint8_t {
    Character,  // a key that types `character`
    Enter, Tab, Backspace, Escape,
    Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct KeyPress {
    Key key = Key::Character;
    char32_t character = 0;  // for Key::Character: what the key types with Shift applied
    bool shift = false;
    bool alt = false;
    bool control = false;
    bool keypad = false;     // the key sits on the numeric keypad
};

struct KeyModes {
    bool applicationCursor = false;  // mode 1
    bool applicationKeypad = false;  // DECKPAM
    bool altSendsEscape = false;     // Alt puts ESC before what the key sends
};

// The bytes for the key; empty for a character key without a character. Alt is left out
// of a character key while it does not send ESC.
std::string keyBytes(const KeyPress& press, const KeyModes& modes);

}  // namespace Term
