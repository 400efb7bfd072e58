#pragma once
// Where the assistants' command-line tools (claude, agy, gh) are: first the folders their
// installers put them in, then PATH; for claude, last of all what the owner's login
// shell finds. Also the search path a found tool runs with.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ToolLookup {

namespace fs = std::filesystem;

// The installers' folders, looked at in this order before PATH: ~/.local/bin,
// ~/.claude/local, ~/.npm-global/bin, /opt/homebrew/bin, /usr/local/bin.
std::vector<std::string> installFolders(const fs::path& home);

// The first executable regular file called `name` in installFolders(home), then in the
// absolute folders of `searchPath` (a PATH value; null for none). Empty when there is
// none, or when `name` holds a "/". Nothing is cached: every call looks again.
std::string find(const std::string& name, const fs::path& home, const char* searchPath);

// The same for this process: its home folder and its PATH.
std::string find(const std::string& name);

// The owner's login shell from the password entry of `uid`; "/bin/sh" when there is
// none or it names no absolute path.
std::string loginShell(uid_t uid);

// The longest a login shell gets to answer `command -v`.
inline constexpr double shellLookupSeconds = 10;

// Asks `shell` as a login shell (-lc "command -v NAME") where `name` is, within
// `timeoutSeconds` (killed with its process group at the limit, stdin at end of file).
// The answer is its standard output trimmed, when it exited with status 0 and the answer
// is one absolute path; empty otherwise (an alias or a shell function does not count).
// A name of anything but letters, digits, ".", "_" and "-" is never handed to a shell.
std::string findThroughShell(const std::string& name, const std::string& shell, double timeoutSeconds);

// The claude tool: find("claude", home, searchPath), else what `shell` finds.
std::string findClaude(const fs::path& home, const char* searchPath, const std::string& shell,
                       double timeoutSeconds = shellLookupSeconds);

// The same for this process, with the owner's login shell.
std::string findClaude();

// The PATH a tool found at `tool` runs with: the tool's own folder (so an npm-installed
// tool finds the node beside it), then ~/.local/bin, /opt/homebrew/bin, /usr/local/bin,
// /usr/bin, /bin, /usr/sbin and /sbin, each folder once.
std::string searchPathFor(const std::string& tool, const fs::path& home);

}  // namespace ToolLookup
