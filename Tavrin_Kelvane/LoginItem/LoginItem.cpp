#include "Tavrin_Kelvane/LoginItem/LoginItem.hpp"

#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace LoginItem {

namespace {

// A word of an Exec value in double quotes, with the characters the format reserves
// there escaped, and "%" doubled so that it is no field code.
std::string quotedExecWord(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// A text as a value of the entry: backslashes and control characters escaped.
std::string escapedValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// "%%" in an Exec word stands for "%".
std::string withoutDoubledPercent(std::string word) {
    for (size_t at = word.find("%%"); at != std::string::npos; at = word.find("%%", at + 1)) word.erase(at, 1);
    return word;
}

bool isProgram(const std::string& program) {
    if (program.find('/') == std::string::npos) return !ProgramPath::find(program).empty();
    struct stat info {};
    return ::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(program.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path file() { return Paths::configHome() / "autostart" / "tavrin-kelvane.desktop"; }

LoginItemStatus status() {
    std::optional<std::string> text = Files::read(file());
    if (!text) return LoginItemStatus::notRegistered;
    std::optional<DesktopEntry::Entry> entry = DesktopEntry::parse(*text);
    if (!entry || entry->hidden || !entry->autostartEnabled) return LoginItemStatus::notRegistered;
    std::optional<std::string> program = entry->exec ? DesktopEntry::program(*entry->exec) : std::nullopt;
    if (!program || !isProgram(withoutDoubledPercent(*program))) return LoginItemStatus::notFound;
    return LoginItemStatus::enabled;
}

std::string entryText(const std::filesystem::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavrin Kelvane\n"
           "Comment=Load and health monitor\n"
           "Exec=" + escapedValue(quotedExecWord(program.string())) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool registerProgram(const std::filesystem::path& program) {
    const std::filesystem::path entry = file();
    return Files::createDirectories(entry.parent_path(), 0755) && Files::writeAtomically(entry, entryText(program), 0644);
}

bool unregister() { return Files::remove(file()); }

}  // namespace LoginItem
