#pragma once
// Starting the application at login: an autostart desktop entry of the user's,
// $XDG_CONFIG_HOME/autostart/tavrin-kelvane.desktop, whose Exec is the program's
// quoted absolute path. Desktops start what is there and not switched off; nothing
// needs approving.

#include <filesystem>
#include <string>

enum class LoginItemStatus {
    notRegistered,  // no entry, or one switched off (Hidden=true, X-GNOME-Autostart-enabled=false)
    enabled,        // an entry that starts a program that is there
    notFound,       // an entry whose program is gone
};

namespace LoginItem {

std::filesystem::path file();

LoginItemStatus status();

// The entry that starts `program` (an absolute path).
std::string entryText(const std::filesystem::path& program);

// Writes the entry for `program`, replacing what is there; false when it cannot be written.
bool registerProgram(const std::filesystem::path& program);
// Removes the entry; true when none is left.
bool unregister();

}  // namespace LoginItem
