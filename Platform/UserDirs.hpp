#pragma once
// The user's well-known folders as the desktop names them in user-dirs.dirs
// ($XDG_CONFIG_HOME/user-dirs.dirs): XDG_DOWNLOAD_DIR, XDG_DESKTOP_DIR, ...

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace UserDirs {

// The folder of `name` ("DOWNLOAD", "DESKTOP", "DOCUMENTS", ...) as
// $XDG_CONFIG_HOME/user-dirs.dirs sets XDG_<name>_DIR: "$HOME/rest" or an absolute
// path. Absent when the file or the line is missing, or the value is neither form or
// is the home folder itself (the desktop's way of switching a folder off).
std::optional<std::filesystem::path> folder(std::string_view name);

// The same, read from the text of such a file with `home` for "$HOME".
std::optional<std::filesystem::path> folderIn(std::string_view text, std::string_view name,
                                              const std::filesystem::path& home);

}  // namespace UserDirs
