#pragma once
// `--try-main`: the main window over a preview monitor (two samples a second apart, then
// still; it acts on nothing and is not the application's shared monitor), as a program
// of its own without menu-bar items, instance lock or session-host keeper. The deferred
// flags run here as in the application, but for `--my-macs`, which needs the shared
// monitor. It ends when its last window closes or it is told to end.

#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include <iosfwd>

namespace TryMain {

// Runs until the event loop returns; answers the exit status, 0.
int run(int argc, char** argv, const LaunchFlags::Flags& flags, std::istream& in);

}  // namespace TryMain
