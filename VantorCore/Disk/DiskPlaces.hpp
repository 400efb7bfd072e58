#pragma once
// Where a Linux desktop keeps what the disk rules name by their own places: the XDG base
// folders of a home (data, configuration, state, cache) and the desktop's user folders
// for Desktop, Documents and Downloads (user-dirs.dirs).

#include <optional>
#include <string>
#include <string_view>

namespace DiskPlaces {

struct Places {
    std::string home;
    std::string data;    // $XDG_DATA_HOME or H/.local/share
    std::string config;  // $XDG_CONFIG_HOME or H/.config
    std::string state;   // $XDG_STATE_HOME or H/.local/state
    std::string cache;   // $XDG_CACHE_HOME or H/.cache
    std::optional<std::string> desktop, documents, downloads;  // from user-dirs.dirs
};

// The places of `home`: absolute XDG variables of this process win, else the defaults
// under `home`; the user folders from <config>/user-dirs.dirs. Read once per home and
// environment, then kept.
const Places& of(const std::string& home);

// The last component of a path ("/" for "/"; a trailing "/" is not a component).
std::string lastComponent(std::string_view path);
// The path without its last component: "/" for a folder directly in the root, empty for
// a path without "/".
std::string parentOf(std::string_view path);

// True when `path` is `folder` or lies below it.
bool under(std::string_view path, std::string_view folder);

}  // namespace DiskPlaces
