/*
 * Holds the terminal engine's licence notice as one constant string, put together from adjacent
 * literals.
 */
#include "TermCore/Host/ShellIntegration.hpp"

namespace TerminalEngineLicense {

// The compiler joins the literals without adding anything, so each row carries its own "\n".
const char* const text =
    "Tavrin Kelvane terminal engine\n"
    "\n"
    "The terminal emulation of Tavrin Kelvane (its byte parser, screen, scrollback and screen\n"
    "mirror) is written for Tavrin Kelvane and is part of it. It contains no code taken from\n"
    "another terminal emulator and is distributed under the same terms as Tavrin Kelvane\n"
    "itself.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR\n"
    "PURPOSE AND NONINFRINGEMENT.\n";

}  // namespace TerminalEngineLicense
