#pragma once
// The desktop's file manager, asked over D-Bus (org.freedesktop.FileManager1 on the session
// bus) to open the folders that hold some items with those items selected.

#include <stdexcept>
#include <string>
#include <vector>

namespace FileViewer {

// The bus was not there, no file manager answered, or it refused; the text says which.
struct FileViewerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "file://" followed by the absolute path, each byte outside the unreserved characters
// and "/" written as %XX.
std::string fileUri(const std::string& path);

// Calls ShowItems with the items' file addresses on the bus at `busAddress` and waits up
// to `seconds` for the answer. Throws FileViewerError.
void showItems(const std::string& busAddress, const std::vector<std::string>& paths, double seconds = 2);

}  // namespace FileViewer
