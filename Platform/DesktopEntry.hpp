#pragma once
// Desktop entries (the *.desktop files that describe installed applications): the few
// keys of the [Desktop Entry] group that tell an application's name, icon, the program
// it starts and whether it is switched off. Texts keep the file's bytes; callers that show
// them make them valid UTF-8.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DesktopEntry {

struct Entry {
    std::string name;                 // the unlocalised "Name", unescaped; may be empty
    std::optional<std::string> exec;  // "Exec", unescaped at the value level
    std::optional<std::string> type;  // "Type"
    std::optional<std::string> icon;  // "Icon": a theme icon's name or a file's path
    bool hidden = false;              // "Hidden=true": the entry counts as deleted
    bool noDisplay = false;           // "NoDisplay=true": not shown in menus
    bool autostartEnabled = true;     // "X-GNOME-Autostart-enabled=false": an autostart entry switched off
    std::map<std::string, std::string> extras;  // every "X-" key (the first of each), unescaped
};

// Lines longer than this are skipped whole.
inline constexpr size_t longestLine = 4096;

// The keys above and the extensions from the [Desktop Entry] group of `text`; absent when the text has no
// such group. Comments, other groups, localised keys ("Name[de]"), overlong lines and
// repeats of a key or of the group are ignored.
std::optional<Entry> parse(std::string_view text);

// A value with the escapes of the format undone: \s, \n, \t, \r and \\ (others stay).
std::string unescaped(std::string_view value);

// The words of an Exec value: split at blanks, double-quoted words taken whole with
// \" \` \$ and \\ undone inside them.
std::vector<std::string> execWords(std::string_view exec);

// The program an Exec value starts: its first word, after an "env" (or ".../env")
// with its options and NAME=value settings. Absent when nothing is left or the word is
// a field code ("%u").
std::optional<std::string> program(std::string_view exec);

}  // namespace DesktopEntry
