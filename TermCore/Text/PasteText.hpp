#pragma once
// What pasting text into a terminal sends: the text as typed, never as commands hidden in it.

#include <string>
#include <string_view>

namespace TerminalText {

// The bytes a paste of `text` sends: ESC (and the one-byte CSI, U+009B) removed so the
// text cannot end a bracketed paste or start a sequence of its own, every line break
// (CR LF, LF) sent as CR as the Return key does, and, when the program asked for
// bracketed paste, the whole between ESC [200~ and ESC [201~.
std::string pasteBytes(std::string_view text, bool bracketed);

}  // namespace TerminalText
