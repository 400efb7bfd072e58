#pragma once
// Shows an item in the desktop's file manager: asks the file manager on the session bus
// to select it, and when none answers opens the folder that holds it.

#include <string>

// Reveals `path` through the session bus at `busAddress` (empty: none); falls back to the
// parent folder through the desktop's URL handler.
void revealItem(const std::string& path, const std::string& busAddress);
// The same on this login's session bus.
void revealItem(const std::string& path);
