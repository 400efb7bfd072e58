#pragma once
// Terminal output as the owner reads it, for matching triggers against it.

#include <string>
#include <string_view>

namespace TerminalText {

// The text without terminal escape sequences and carriage returns. Removed, in this
// order of preference at each ESC: an operating-system command (ESC ] … ended by BEL or
// ESC \), a control sequence (ESC [, parameters from "0-9;?<=>", intermediates from
// 0x20-0x2F, one final byte from 0x40-0x7E), a two-byte escape (ESC and one byte from
// 0x40-0x5A or 0x5C-0x5F); and every CR. Everything else stays, line feeds included.
std::string plain(std::string_view text);

}  // namespace TerminalText
