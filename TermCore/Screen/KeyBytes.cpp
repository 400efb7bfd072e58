/*
 * Turns one key press and the current modes into the bytes a program reads, keeping no state
 * between calls. keyBytes chooses by key: the cursor group and the numbered keys go to helpers
 * that build escape sequences, while typed characters end up as a control code or as UTF-8.
 * Modifiers become a number inside a sequence where the form has room for one. Keys that send a
 * plain byte can show Alt only as an ESC in front.
 */
#include "TermCore/Screen/KeyBytes.hpp"

#include "TermCore/Screen/Utf8Out.hpp"

namespace Term {

namespace {

// The modifier parameter of a CSI key sequence: 1 + Shift 1 + Alt 2 + Control 4.
int modifierParameter(const KeyPress& press) {
    // No modifier gives 1, so callers test for more than 1 before sending the parameter; Shift
    // with Control gives 1 + 1 + 4 = 6.
    return 1 + (press.shift ? 1 : 0) + (press.alt ? 2 : 0) + (press.control ? 4 : 0);
}

// A key of the cursor group sent as CSI final, SS3 final or CSI 1;m final.
std::string cursorKey(const KeyPress& press, const KeyModes& modes, char final) {
    int m = modifierParameter(press);
    // A modified key uses the CSI form even in application cursor mode: Control+Up is ESC [ 1 ; 5
    // A.
    if (m > 1) return "\x1b[1;" + std::to_string(m) + final;
    return std::string(modes.applicationCursor ? "\x1bO" : "\x1b[") + final;
}

// A key sent as CSI n ~ or CSI n;m ~.
std::string tildeKey(const KeyPress& press, int n) {
    int m = modifierParameter(press);
    if (m > 1) return "\x1b[" + std::to_string(n) + ';' + std::to_string(m) + '~';
    return "\x1b[" + std::to_string(n) + '~';
}

// What Control makes of a character, or nothing when it has no control code.
bool controlCode(char32_t c, char& out) {
    // Both letter cases must give the same code: 'c' becomes 'C' (0x43), and 0x43 - 0x40 is 3.
    if (c >= 'a' && c <= 'z') c -= 0x20;
    if (c >= '@' && c <= '_') {
        out = static_cast<char>(c - '@');
        return true;
    }
    switch (c) {
    // Zero is a real result here, which is why success is reported separately from the code.
    case ' ': case '2': out = 0x00; return true;
    case '3': out = 0x1B; return true;
    case '4': out = 0x1C; return true;
    case '5': out = 0x1D; return true;
    case '6': out = 0x1E; return true;
    case '7': case '/': out = 0x1F; return true;
    case '8': case '?': out = 0x7F; return true;
    default: return false;
    }
}

// The SS3 final of a keypad character in the application keypad mode, or 0.
char keypadFinal(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<char>('p' + (c - '0'));
    switch (c) {
    case '*': return 'j';
    case '+': return 'k';
    case ',': return 'l';
    case '-': return 'm';
    case '.': return 'n';
    case '/': return 'o';
    case '=': return 'X';
    default: return 0;
    }
}

std::string withAlt(const KeyPress& press, const KeyModes& modes, std::string bytes) {
    if (!press.alt || !modes.altSendsEscape) return bytes;
    return "\x1b" + bytes;
}

}  // namespace

std::string keyBytes(const KeyPress& press, const KeyModes& modes) {
    switch (press.key) {
    case Key::Up: return cursorKey(press, modes, 'A');
    case Key::Down: return cursorKey(press, modes, 'B');
    case Key::Right: return cursorKey(press, modes, 'C');
    case Key::Left: return cursorKey(press, modes, 'D');
    case Key::Home:
        // Plain Home and End ignore application cursor mode; only the modified forms go through
        // cursorKey.
        return modifierParameter(press) > 1 ? cursorKey(press, modes, 'H') : "\x1b[1~";
    case Key::End:
        return modifierParameter(press) > 1 ? cursorKey(press, modes, 'F') : "\x1b[4~";
    case Key::Insert: return tildeKey(press, 2);
    case Key::Delete: return tildeKey(press, 3);
    case Key::PageUp: return tildeKey(press, 5);
    case Key::PageDown: return tildeKey(press, 6);
    case Key::F1: case Key::F2: case Key::F3: case Key::F4: {
        // Relies on F1 to F4 being consecutive in Key: F3 is 'P' + 2, so 'R'.
        char final = static_cast<char>('P' + (static_cast<int>(press.key) - static_cast<int>(Key::F1)));
        int m = modifierParameter(press);
        if (m > 1) return "\x1b[1;" + std::to_string(m) + final;
        return std::string("\x1bO") + final;
    }
    // The numbers skip 16 and 22, so they can't be computed from the enumerator.
    case Key::F5: return tildeKey(press, 15);
    case Key::F6: return tildeKey(press, 17);
    case Key::F7: return tildeKey(press, 18);
    case Key::F8: return tildeKey(press, 19);
    case Key::F9: return tildeKey(press, 20);
    case Key::F10: return tildeKey(press, 21);
    case Key::F11: return tildeKey(press, 23);
    case Key::F12: return tildeKey(press, 24);
    case Key::Enter:
        if (press.keypad && modes.applicationKeypad) return "\x1bOM";
        // Passing its own modes makes Alt add ESC whatever the caller's altSendsEscape says.
        return withAlt(press, {.altSendsEscape = true}, "\r");
    case Key::Tab:
        if (press.shift) return "\x1b[Z";
        return withAlt(press, {.altSendsEscape = true}, "\t");
    case Key::Backspace:
        return withAlt(press, {.altSendsEscape = true}, press.control ? "\x08" : "\x7f");
    case Key::Escape:
        return withAlt(press, {.altSendsEscape = true}, "\x1b");
    case Key::Character:
        break;
    }
    if (press.character == 0) return {};
    // With Control or Alt held, or when keypadFinal gives 0, a keypad key is sent like any other
    // character.
    if (press.keypad && modes.applicationKeypad && !press.control && !press.alt) {
        if (char final = keypadFinal(press.character)) return std::string("\x1bO") + final;
    }
    std::string bytes;
    char code = 0;
    // Control+Space must send one zero byte, hence a length of 1 rather than a C string. Control
    // with a character that has no code, such as '1', sends the character itself.
    if (press.control && controlCode(press.character, code)) bytes.assign(1, code);
    else appendUtf8(bytes, press.character);
    return withAlt(press, modes, std::move(bytes));
}

}  // namespace Term
