/*
 * Starts the shells behind sessions. makeSession() checks the folder, builds the session, chooses
 * the shell's arguments and environment, and lists the session only once its shell has started.
 * neverRerun() is the filter that commandWatch() applies before it notes a command for restoring.
 */
#include "TermCore/Host/TermHost.hpp"

#include "Platform/Paths.hpp"
#include "Platform/Random.hpp"
#include "TermCore/Host/ShellIntegration.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Host/TermSession.hpp"
#include "VantorCore/Text/AsciiCase.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <locale.h>
#include <map>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace Term {

namespace {

// The language code this process's locale asks for, without LANG: the first of LC_ALL,
// LC_MESSAGES and LANGUAGE's first entry that is set.
std::string localeLanguage(const std::map<std::string, std::string>& env) {
    // The first name with a value decides, even if it holds no known language. "ru_RU.UTF-8" gives
    // "ru", and a LANGUAGE of "de:en" gives "de".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        auto it = env.find(name);
        if (it == env.end() || it->second.empty()) continue;
        std::string value = it->second.substr(0, it->second.find(':'));
        return Text::lowerASCII(value.substr(0, value.find_first_of("_.@")));
    }
    return {};
}

bool localeExists(const char* name) {
    // newlocale() returns null for a locale that is not installed. It leaves the locale of the
    // process untouched, and the object is freed at once because only its existence matters.
    locale_t l = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (l == nullptr) return false;
    ::freelocale(l);
    return true;
}

}  // namespace

std::string TermHost::loginShell() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings lie in `buffer`, so the shell's path is copied into the result before
    // the buffer goes. No entry, or one with an empty shell, leads to the fallback.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_shell != nullptr && found->pw_shell[0] != '\0')
        return found->pw_shell;
    return "/bin/zsh";
}

// Layers the variables in a fixed order: inherited ones, then those of the shell integration, then
// removals, then this terminal's own values. Later steps win, so neither the inherited environment
// nor the integration can change TERM or bring back a removed name.
std::vector<std::string> TermHost::environment(const std::string& shellPath) const {
    std::map<std::string, std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    for (auto& [name, value] : ShellIntegration::environment(integrationFolder, shellPath, env)) env[name] = value;
    // These names describe the terminal or multiplexer the host was started from; a program that
    // found TMUX, for example, would take itself to be inside tmux.
    for (const char* name : {"TERM_SESSION_ID", "ITERM_SESSION_ID", "TMUX", "TMUX_PANE", "STY", "XPC_SERVICE_NAME",
                             "__CFBundleIdentifier"})
        env.erase(name);
    env["TERM"] = "xterm-256color";
    env["COLORTERM"] = "truecolor";
    env["TERM_PROGRAM"] = "TavrinVantor";
    env["TERM_PROGRAM_VERSION"] = TermPaths::shortVersion();
    // An inherited LANG is kept. Without one, an LC_ALL of "ru_RU.UTF-8" selects that locale if it
    // is installed, else C.UTF-8, so the shell gets a UTF-8 setting in either case.
    if (!env.count("LANG")) {
        const char* wanted = localeLanguage(env) == "ru" ? "ru_RU.UTF-8" : "en_US.UTF-8";
        env["LANG"] = localeExists(wanted) ? wanted : "C.UTF-8";
    }
    if (!env.count("HOME")) env["HOME"] = Paths::home().string();
    std::vector<std::string> out;
    out.reserve(env.size());
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// Judges a command by the file name of its first word other than "sudo": "sudo /sbin/reboot now"
// leaves "/sbin/reboot" and "now", and "reboot" is on the list. A blank command is not refused.
bool TermHost::neverRerun(const std::string& command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < command.size()) {
        std::size_t begin = command.find_first_not_of(" \t", at);
        if (begin == std::string::npos) break;
        std::size_t end = command.find_first_of(" \t", begin);
        std::string word = command.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (word != "sudo") words.push_back(word);
        at = end == std::string::npos ? command.size() : end;
    }
    if (words.empty()) return false;
    std::string program = std::filesystem::path(words.front()).filename().string();
    static const std::vector<std::string> never = {"exit", "logout", "exec", "reboot", "shutdown", "halt", "poweroff"};
    if (std::find(never.begin(), never.end(), program) != never.end()) return true;
    if (program == "osascript") {
        // AppleScript can end the login session from its text, so the whole command is searched,
        // in any case: "Shut Down", "shutdown" and "log out" match, while "restarted" does not
        // because of the word boundary.
        static const Text::Pattern endsSession("(?i)\\b(restart|shut ?down|log ?out)\\b");
        return endsSession.foundIn(command);
    }
    return false;
}

TermHost::Session* TermHost::makeSession(std::optional<std::string> id, std::optional<std::string> cwd,
                                         std::optional<std::string> command, std::int64_t cols, std::int64_t rows,
                                         std::optional<std::string> screen) {
    // A caller that passes an id keeps it; otherwise the first 8 characters of a random UUID
    // serve.
    if (!id) id = Text::lowerASCII(Random::uuid().substr(0, 8));
    int c = static_cast<int>(std::clamp<std::int64_t>(cols, 2, maxCells));
    int r = static_cast<int>(std::clamp<std::int64_t>(rows, 1, maxCells));
    std::string directory = cwd ? *cwd : Paths::home().string();
    // Checked here: the shell's start would only say that some file is missing.
    std::error_code error;
    // With the error argument a missing or unreadable path gives false instead of a filesystem
    // exception, so it ends in the TermHostError that request() reports to the client.
    if (!std::filesystem::is_directory(directory, error)) throw TermHostError::noFolder(directory);
    auto owned = std::make_unique<Session>(*this, *id, c, r, directory);
    Session* s = owned.get();
    if (command && !command->empty()) s->startCommand = command;
    // Fed before the shell starts, so that new output comes after the earlier screen.
    if (screen) s->mirror->feed(*screen);

    std::string base = std::filesystem::path(shell).filename().string();
    ShellProcess::Start start;
    start.program = shell;
    start.directory = directory;
    start.cols = c;
    start.rows = r;
    start.environment = environment(shell);
    // A leading dash in argument 0 tells a shell to act as a login shell: "/bin/zsh" becomes
    // "-zsh". It is given for a start command and for a plain shell; with integration arguments
    // the name stays "zsh".
    if (s->startCommand) {
        start.arguments = {"-c", *s->startCommand};
        start.name = "-" + base;
    } else if (auto args = ShellIntegration::arguments(integrationFolder, shell)) {
        start.arguments = *args;
        start.name = base;
    } else {
        start.name = "-" + base;
    }
    s->begin(start);  // throws before the session is listed
    // Moving the owner does not move the session, so `s` stays valid. Had begin() thrown, `owned`
    // would have destroyed the session, with neither the map nor the order mentioning it.
    sessions_[s->id] = std::move(owned);
    order_.push_back(s->id);
    return s;
}

}  // namespace Term
