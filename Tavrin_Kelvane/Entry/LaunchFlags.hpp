#pragma once
// The application's command line, read before any window exists. Flags are matched
// exactly, wherever they stand; a flag with a value takes the argument after its first
// occurrence and is ignored when it is the last argument.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace LaunchFlags {

// The helper flags exclude each other and everything else; the first present in this
// order is the one handled.
enum class HelperFlag { registerHelper, reinstall, ping };

// A flag whose action would run after start-up, with its value when it takes one.
struct Deferred {
    std::string flag;
    std::optional<std::string> value;
};

struct Flags {
    std::optional<HelperFlag> helper;
    std::vector<Deferred> deferred;       // in the order --new-terminal, --add-mac, --my-macs, --attach-terminal
    std::optional<std::string> render;    // --render OUT: the pictures go into OUT
    bool dark = false;                    // --dark: the pictures are dark
    bool tryMain = false;
    bool openMove = false;                // read by the shared monitor at start-up
};

Flags parse(const std::vector<std::string>& arguments);

// The link `--add-mac` names: its value, or with "-" what standard input holds (a link on
// the command line is shown to every user of the machine); nothing for another flag.
std::optional<std::string> addMacLink(const Deferred& flag, std::istream& in);

// Handles what this build does with the flags before start-up: prints the lines the
// flags ask for on `out` and answers the exit status when the process must end now;
// nothing when start-up goes on.
std::optional<int> handleBeforeStart(const Flags& flags, std::ostream& out);

}  // namespace LaunchFlags
