#pragma once
// Start-up files that make the host's bash and zsh shells report their prompts,
// commands, exit statuses (OSC 133) and working folder (OSC 7), without touching the
// user's own start-up files. The host writes them at start (install) and adds what
// arguments and environment select them when it starts a shell. A file "disabled" in
// the folder switches the integration off for shells started afterwards.
//
// Every function takes the folder it works in; `root()` is the user's.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ShellIntegration {

namespace fs = std::filesystem;

// "shell-integration" in the product's folder of the user's data home (not following
// the data directory's override).
fs::path root();

// True unless the marker file "disabled" exists in `folder`.
bool isEnabled(const fs::path& folder);
// Makes the folder, then removes (true) or creates (false) the marker. Failures are ignored.
void setEnabled(const fs::path& folder, bool enabled);

// Writes "zsh/.zshenv", "zsh/tavrin-vantor.zsh" and "bash/tavrin-vantor.bash" under
// `folder` (folders 0700, files 0600), each replaced atomically. Failures are ignored.
void install(const fs::path& folder);

// For bash (by the shell's last path component) while enabled and installed:
// {"--init-file", <folder>/bash/tavrin-vantor.bash}. None for other shells.
std::optional<std::vector<std::string>> arguments(const fs::path& folder, const fs::path& shell);

// The variables to add to the shell's environment (they override inherited ones):
// TAVRIN_VANTOR_LOGIN=1 for bash with arguments; for zsh while enabled and installed
// ZDOTDIR=<folder>/zsh and, when `inherited` has ZDOTDIR, TAVRIN_ORIG_ZDOTDIR with its
// value; nothing otherwise.
std::map<std::string, std::string> environment(const fs::path& folder, const fs::path& shell,
                                               const std::map<std::string, std::string>& inherited);

// The texts of the three files.
std::string zshenvText(const fs::path& folder);
std::string zshScript();
std::string bashScript();

}  // namespace ShellIntegration

// The licence notice of the terminal emulator engine, as the terminal settings show it.
namespace TerminalEngineLicense {
extern const char* const text;
}
