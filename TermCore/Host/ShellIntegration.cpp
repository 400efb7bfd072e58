/*
 * Generates the start-up files for zsh and bash and chooses the arguments and variables that make
 * a new shell load them. Installing writes the files; starting a shell then checks the marker, the
 * shell's name and the installed file before selecting anything. zsh is led in through ZDOTDIR,
 * bash through an init file plus a login flag, and in both cases the generated script reads the
 * user's own files itself. The variable names link the C++ code to the script texts, so both sides
 * must change together.
 */
#include "TermCore/Host/ShellIntegration.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

#include <string_view>

namespace ShellIntegration {

namespace {

constexpr const char* zshFolder = "zsh";
constexpr const char* zshenvName = ".zshenv";
constexpr const char* zshScriptName = "tavrin-vantor.zsh";
constexpr const char* bashFolder = "bash";
constexpr const char* bashScriptName = "tavrin-vantor.bash";
constexpr const char* marker = "disabled";

fs::path bashFile(const fs::path& folder) { return folder / bashFolder / bashScriptName; }
fs::path zshenvFile(const fs::path& folder) { return folder / zshFolder / zshenvName; }

// Compares the whole last component: "/usr/bin/bash" matches "bash", "/usr/bin/rbash" does not.
bool shellNamed(const fs::path& shell, std::string_view name) { return shell.filename() == name; }

// `text` as one word of a shell script, whatever it holds.
std::string singleQuoted(std::string_view text) {
    // No escape works inside single quotes, so each quote closes the string, adds an escaped quote
    // and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// The lines both scripts use to make a command line safe inside an OSC: the variable
// `cmd` with "%", ";", line feed, BEL and ESC percent-encoded, in that order.
constexpr std::string_view encodeCommand =
    "  cmd=\"${cmd//\\%/%25}\"\n"
    "  cmd=\"${cmd//;/%3B}\"\n"
    "  cmd=\"${cmd//$'\\n'/%0A}\"\n"
    "  cmd=\"${cmd//$'\\a'/%07}\"\n"
    "  cmd=\"${cmd//$'\\e'/%1B}\"\n";

}  // namespace

fs::path root() { return Paths::productData() / "shell-integration"; }

bool isEnabled(const fs::path& folder) { return !Files::exists(folder / marker); }

void setEnabled(const fs::path& folder, bool enabled) {
    // The marker is written inside this folder, so the folder has to exist first.
    Files::createDirectories(folder, 0700);
    if (enabled) Files::remove(folder / marker);
    else Files::writeAtomically(folder / marker, "", 0600);
}

// The "+x" test tells a ZDOTDIR that was set, even to nothing, from one that was not, and restores
// either case. This comes before the user's .zshenv is read, so that file sees the original value
// and zsh looks for its later start-up files in the user's folder. The text embeds the folder's
// path, so it has to be written again if the folder moves.
std::string zshenvText(const fs::path& folder) {
    return "# Tavrin Kelvane shell integration. Puts your ZDOTDIR back, reads your .zshenv, then adds prompt marks.\n"
           "if [[ -n \"${TAVRIN_ORIG_ZDOTDIR+x}\" ]]; then\n"
           "  ZDOTDIR=\"$TAVRIN_ORIG_ZDOTDIR\"\n"
           "  unset TAVRIN_ORIG_ZDOTDIR\n"
           "else\n"
           "  unset ZDOTDIR\n"
           "fi\n"
           "if [[ -f \"${ZDOTDIR:-$HOME}/.zshenv\" ]]; then\n"
           "  source \"${ZDOTDIR:-$HOME}/.zshenv\"\n"
           "fi\n"
           "if [[ -o interactive ]]; then\n"
           "  source " + singleQuoted((folder / zshFolder / zshScriptName).string()) + "\n"
           "fi\n";
}

// The precmd hook must save $? on its first line, before another command overwrites it. It reports
// an exit status only when preexec marked a command as running, so an empty Enter reports none.
// The command is cut to 200 characters before encoding, so no percent code is split, and "%" is
// encoded first so the codes added after it are not encoded again: "a;b%" is sent as "a%3Bb%25".
std::string zshScript() {
    return "# Tavrin Kelvane shell integration: OSC 133 command marks and OSC 7 current directory.\n"
           "[[ -n \"${TAVRIN_VANTOR_INTEGRATION-}\" ]] && return 0\n"
           "typeset -g TAVRIN_VANTOR_INTEGRATION=1\n"
           "autoload -Uz add-zsh-hook\n"
           "_tavrin_vantor_precmd() {\n"
           "  local code=$?\n"
           "  if [[ -n \"${_tavrin_vantor_running-}\" ]]; then\n"
           "    printf '\\e]133;D;%s\\a' \"$code\"\n"
           "    unset _tavrin_vantor_running\n"
           "  fi\n"
           "  printf '\\e]7;file://%s%s\\a' \"$HOST\" \"${PWD// /%20}\"\n"
           "  printf '\\e]133;A\\a'\n"
           "}\n"
           "_tavrin_vantor_preexec() {\n"
           "  local cmd=\"${1[1,200]}\"\n" +
           std::string(encodeCommand) +
           "  printf '\\e]133;C;cmdline_url=%s\\a' \"$cmd\"\n"
           "  typeset -g _tavrin_vantor_running=1\n"
           "}\n"
           "add-zsh-hook precmd _tavrin_vantor_precmd\n"
           "add-zsh-hook preexec _tavrin_vantor_preexec\n";
}

// An init file replaces ~/.bashrc, so the script sources the user's files itself; the login flag
// is unset so that child shells do not inherit it. bash runs the DEBUG trap before every simple
// command, so the prompt flag, set at the end of precmd and cleared by the first trap, limits
// reports to one per line typed. PROMPT_COMMAND saves the status first, then runs the user's own
// prompt commands, then precmd. The trap compares against that exact assignment, so the two texts
// must stay identical.
std::string bashScript() {
    return "# Tavrin Kelvane shell integration for bash: the login files as a login shell reads them, then\n"
           "# OSC 133 command marks and OSC 7 current directory.\n"
           "if [[ -n \"${TAVRIN_VANTOR_LOGIN-}\" ]]; then\n"
           "  unset TAVRIN_VANTOR_LOGIN\n"
           "  if [[ -f /etc/profile ]]; then source /etc/profile; fi\n"
           "  if [[ -f ~/.bash_profile ]]; then source ~/.bash_profile\n"
           "  elif [[ -f ~/.bash_login ]]; then source ~/.bash_login\n"
           "  elif [[ -f ~/.profile ]]; then source ~/.profile\n"
           "  fi\n"
           "elif [[ -f ~/.bashrc ]]; then\n"
           "  source ~/.bashrc\n"
           "fi\n"
           "if [[ -z \"${TAVRIN_VANTOR_INTEGRATION-}\" ]]; then\n"
           "TAVRIN_VANTOR_INTEGRATION=1\n"
           "_tavrin_vantor_precmd() {\n"
           "  if [[ -n \"${_tavrin_vantor_running-}\" ]]; then\n"
           "    printf '\\e]133;D;%s\\a' \"$_tavrin_vantor_status\"\n"
           "    _tavrin_vantor_running=\n"
           "  fi\n"
           "  printf '\\e]7;file://%s%s\\a' \"$HOSTNAME\" \"${PWD// /%20}\"\n"
           "  printf '\\e]133;A\\a'\n"
           "  _tavrin_vantor_prompt=1\n"
           "}\n"
           "_tavrin_vantor_preexec() {\n"
           "  [[ -n \"${_tavrin_vantor_prompt-}\" ]] || return 0\n"
           "  _tavrin_vantor_prompt=\n"
           "  # bash runs this trap for the prompt command too: an empty Enter starts it at\n"
           "  # once, and then no command ran.\n"
           "  [[ \"$BASH_COMMAND\" == '_tavrin_vantor_status=$?' ]] && return 0\n"
           "  # The trap sees the line's first simple command; the whole line is history's last\n"
           "  # entry, when history is kept and that entry holds it.\n"
           "  local cmd=\"$BASH_COMMAND\" n line\n"
           "  if [[ -o history ]]; then\n"
           "    line=$(HISTTIMEFORMAT= builtin history 1)\n"
           "    read -r n line <<< \"$line\"\n"
           "    [[ \"$line\" == *\"$cmd\"* ]] && cmd=$line\n"
           "  fi\n"
           "  cmd=\"${cmd:0:200}\"\n" +
           std::string(encodeCommand) +
           "  printf '\\e]133;C;cmdline_url=%s\\a' \"$cmd\"\n"
           "  _tavrin_vantor_running=1\n"
           "}\n"
           "trap '_tavrin_vantor_preexec' DEBUG\n"
           "PROMPT_COMMAND=\"_tavrin_vantor_status=\\$?${PROMPT_COMMAND:+; $PROMPT_COMMAND}; _tavrin_vantor_precmd\"\n"
           "fi\n";
}

// Writes the files whether or not the integration is enabled; the marker is looked at only when a
// shell is started.
void install(const fs::path& folder) {
    Files::createDirectories(folder / zshFolder, 0700);
    Files::writeAtomically(zshenvFile(folder), zshenvText(folder), 0600);
    Files::writeAtomically(folder / zshFolder / zshScriptName, zshScript(), 0600);
    Files::createDirectories(folder / bashFolder, 0700);
    Files::writeAtomically(bashFile(folder), bashScript(), 0600);
}

std::optional<std::vector<std::string>> arguments(const fs::path& folder, const fs::path& shell) {
    if (!isEnabled(folder) || !shellNamed(shell, "bash") || !Files::exists(bashFile(folder))) return std::nullopt;
    return std::vector<std::string>{"--init-file", bashFile(folder).string()};
}

std::map<std::string, std::string> environment(const fs::path& folder, const fs::path& shell,
                                               const std::map<std::string, std::string>& inherited) {
    // The same test decides the init file and the login flag, so bash never gets one without the
    // other.
    if (arguments(folder, shell)) return {{"TAVRIN_VANTOR_LOGIN", "1"}};
    if (!isEnabled(folder) || !shellNamed(shell, "zsh") || !Files::exists(zshenvFile(folder))) return {};
    std::map<std::string, std::string> out{{"ZDOTDIR", (folder / zshFolder).string()}};
    // With an inherited ZDOTDIR of /home/u/z the shell gets both variables and .zshenv restores
    // /home/u/z; without one the second is left out and .zshenv unsets ZDOTDIR.
    if (auto user = inherited.find("ZDOTDIR"); user != inherited.end()) out["TAVRIN_ORIG_ZDOTDIR"] = user->second;
    return out;
}

}  // namespace ShellIntegration
