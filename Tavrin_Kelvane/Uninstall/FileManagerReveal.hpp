#pragma once
// Shows a file in the desktop's file manager: the file selected through the
// org.freedesktop.FileManager1 service on the session bus, and when no file manager
// answers there, its parent folder opened as a URL.

#include <string>

namespace FileManagerReveal {

// Returns at once; the answer is awaited on the GUI thread's event loop.
void show(const std::string& path);

}  // namespace FileManagerReveal
