/*
 * Translates a Qt key event in order of certainty: named keys first, then function keys, then
 * characters taken from the event's text or, failing that, from its key code. The modifiers are
 * copied before any of this, so each returned press carries them.
 */
#include "Tavrin_Kelvane/Terminals/PaneKeys.hpp"

std::optional<Term::KeyPress> terminalKey(const QKeyEvent& event) {
    using Term::Key;
    Term::KeyPress press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    press.shift = mods.testFlag(Qt::ShiftModifier);
    press.alt = mods.testFlag(Qt::AltModifier);
    press.control = mods.testFlag(Qt::ControlModifier);
    press.keypad = mods.testFlag(Qt::KeypadModifier);
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: press.key = Key::Enter; return press;
    case Qt::Key_Tab: press.key = Key::Tab; return press;
    // Qt reports Shift+Tab as a key of its own; here it becomes Tab with Shift set.
    case Qt::Key_Backtab: press.key = Key::Tab; press.shift = true; return press;
    case Qt::Key_Backspace: press.key = Key::Backspace; return press;
    case Qt::Key_Escape: press.key = Key::Escape; return press;
    case Qt::Key_Up: press.key = Key::Up; return press;
    case Qt::Key_Down: press.key = Key::Down; return press;
    case Qt::Key_Right: press.key = Key::Right; return press;
    case Qt::Key_Left: press.key = Key::Left; return press;
    case Qt::Key_Home: press.key = Key::Home; return press;
    case Qt::Key_End: press.key = Key::End; return press;
    case Qt::Key_Insert: press.key = Key::Insert; return press;
    case Qt::Key_Delete: press.key = Key::Delete; return press;
    case Qt::Key_PageUp: press.key = Key::PageUp; return press;
    case Qt::Key_PageDown: press.key = Key::PageDown; return press;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // Relies on Key::F1 to Key::F12 being consecutive: F5 is F1 plus 4.
        press.key = static_cast<Key>(static_cast<int>(Key::F1) + (key - Qt::Key_F1));
        return press;
    }
    press.key = Key::Character;
    const QString text = event.text();
    // With Control the text is often the control code already; the key names the letter.
    if (press.control && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Control+C gives 'c', and with Shift held it is still 'c'; Shift is told only by
        // press.shift.
        press.character = static_cast<char32_t>('a' + (key - Qt::Key_A));
        return press;
    }
    if (press.control && key == Qt::Key_Space) {
        press.character = U' ';
        return press;
    }
    if (!text.isEmpty()) {
        // Counting in UCS-4 makes a character outside the basic plane one unit instead of a
        // surrogate pair.
        const auto units = text.toUcs4();
        // Control codes and DEL are not accepted as characters.
        if (units.size() == 1 && units[0] >= 0x20 && units[0] != 0x7F) {
            press.character = units[0];
            return press;
        }
        // Control+[ may arrive with the text 0x1B, which the test above refuses; its key code 0x5B
        // then gives '['.
        if (units.size() == 1 && press.control && key >= 0x20 && key < 0x7F) {
            press.character = static_cast<char32_t>(key);
            return press;
        }
    }
    // The same rule for events whose text is empty or longer than one character.
    if (press.control && key >= 0x20 && key < 0x7F) {
        press.character = static_cast<char32_t>(key);
        return press;
    }
    // Alt with a letter: some layouts give no text with Alt held.
    if (press.alt && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Without text the case has to come from Shift: Alt+B gives 'b', Alt+Shift+B gives 'B'.
        press.character = static_cast<char32_t>((press.shift ? 'A' : 'a') + (key - Qt::Key_A));
        return press;
    }
    return std::nullopt;
}
