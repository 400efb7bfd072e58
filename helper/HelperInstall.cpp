#include "helper/HelperInstall.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string stem(FanHelperIDs::unitStem);
const std::string socketUnitName = stem + ".socket";
const std::string serviceUnitName = stem + ".service";
const std::string ruleName = "50-" + stem + ".rules";

// One argument of a unit's command line: quoted, with systemd's specifiers and
// variables kept literal.
std::string unitArgument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        if (c == '$') out += '$';
        out += c;
    }
    return out + "\"";
}

// The folder and every folder above it that exists must be root's and closed to others,
// or whoever could change them could change what root runs. A root-owned folder with the
// sticky bit (/tmp, /var/tmp) is safe above a root-owned folder that already exists: nobody
// else may rename or remove that child. It is never the folder itself, nor one in which a
// missing folder would still have to be made, where anybody could have made it first.
std::optional<std::string> unsafeFolder(const fs::path& folder) {
    bool existsBelow = false;
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            const bool openToOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            const bool stickyAbove = existsBelow && (info.st_mode & S_ISVTX) != 0;
            if (!S_ISDIR(info.st_mode) || info.st_uid != 0 || (openToOthers && !stickyAbove))
                return at.string() + ": not root-owned or writable by others";
            existsBelow = true;
        }
        if (at == at.parent_path() || at.empty()) return std::nullopt;
    }
}

std::optional<uid_t> installingUser(const HelperOptions& options) {
    if (options.uid) return options.uid;
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"})
        if (const char* value = std::getenv(name))
            if (auto uid = TextFile::wholeNumber<uid_t>(value)) return uid;
    return std::nullopt;
}

bool systemctl(const std::vector<std::string>& arguments, std::ostream& errors) {
    const std::string program = ProgramPath::find("systemctl");
    if (program.empty()) {
        errors << "systemctl: not found\n";
        return false;
    }
    Bounded::Result result = Bounded::run(program, arguments, 60);
    if (result.status == 0) return true;
    std::string line;
    for (const std::string& a : arguments) line += " " + a;
    errors << "systemctl" << line << ": " << TextFile::trimmed(result.errors + result.output) << '\n';
    return false;
}

// A unit file is read line by line: a line break in a path written into it would start
// a line of the caller's choosing, and other control characters have no place in a path.
bool holdsControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// What one install made where nothing stood before, taken away again when it fails: the
// folders it made and the files it wrote, in the order made.
class Made {
public:
    // Makes `folder` and the folders above it that are missing, remembering each (before
    // making them: those made before a failure go too).
    bool folders(const fs::path& folder, mode_t mode, std::ostream& errors) {
        std::vector<fs::path> missing;
        for (fs::path at = folder; !at.empty() && !Files::exists(at) && at != at.parent_path(); at = at.parent_path())
            missing.push_back(at);
        made_.insert(made_.end(), missing.rbegin(), missing.rend());
        if (!Files::createDirectories(folder, mode)) {
            errors << folder.string() << ": cannot be made\n";
            return false;
        }
        return true;
    }

    // Writes the file whole with `mode`, remembering it when it is new.
    bool file(const fs::path& file, const std::string& text, mode_t mode, std::ostream& errors) {
        const bool fresh = !Files::exists(file);
        if (!Files::writeAtomically(file, text, mode)) {
            errors << file.string() << ": cannot be written: " << std::strerror(errno) << '\n';
            return false;
        }
        if (fresh) made_.push_back(file);
        if (::chmod(file.c_str(), mode) != 0) {
            errors << file.string() << ": cannot be given mode " << std::oct << mode << std::dec << ": "
                   << std::strerror(errno) << '\n';
            return false;
        }
        return true;
    }

    // Removes what was made, newest first.
    void undo(std::ostream& errors) {
        for (auto at = made_.rbegin(); at != made_.rend(); ++at) {
            std::error_code ec;
            fs::remove(*at, ec);
            if (ec) errors << at->string() << ": left behind: " << ec.message() << '\n';
        }
        made_.clear();
    }

private:
    std::vector<fs::path> made_;
};

}  // namespace

std::string helperSocketUnit(uid_t uid) {
    return "[Unit]\n"
           "Description=Tavrin Kelvane fan helper socket\n"
           "\n"
           "[Socket]\n"
           "ListenStream=" + std::string(FanHelperIDs::socketPath) + "\n"
           "SocketUser=" + std::to_string(uid) + "\n"
           "SocketMode=0600\n"
           "DirectoryMode=0755\n"
           "RemoveOnStop=yes\n"
           "\n"
           "[Install]\n"
           "WantedBy=sockets.target\n";
}

std::string helperServiceUnit(const fs::path& copy, const fs::path& app, uid_t uid) {
    return "[Unit]\n"
           "Description=Tavrin Kelvane fan helper (Oskel Tavrin)\n"
           "Requires=" + socketUnitName + "\n"
           "After=" + socketUnitName + "\n"
           "\n"
           "[Service]\n"
           "ExecStart=" + unitArgument(copy.string()) + " --app " + unitArgument(app.string()) + " --uid " +
           std::to_string(uid) + "\n"
           "ExecStopPost=" + unitArgument(copy.string()) + " --hand-back\n"
           "NoNewPrivileges=yes\n"
           "ProtectSystem=strict\n"
           "ProtectHome=read-only\n"
           "StateDirectory=tavrin-kelvane\n"
           "StateDirectoryMode=0700\n";
}

std::string helperPolkitRule(const std::string& userName) {
    return "// The owner may restart the fan helper, and nothing else through this rule.\n"
           "polkit.addRule(function(action, subject) {\n"
           "    if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
           "        action.lookup(\"unit\") == \"" + serviceUnitName + "\" &&\n"
           "        action.lookup(\"verb\") == \"restart\" &&\n"
           "        subject.user == \"" + userName + "\") {\n"
           "        return polkit.Result.YES;\n"
           "    }\n"
           "});\n";
}

int installHelper(const HelperOptions& options, std::ostream& errors) {
    if (!options.app || !options.app->is_absolute()) {
        errors << "install: --app needs the application's absolute path\n";
        return 1;
    }
    // Both paths are written into the service unit's command lines.
    for (const auto& [what, path] : {std::pair{"--app", *options.app}, std::pair{"--copy-dir", options.copyFolder}})
        if (holdsControlCharacter(path.string())) {
            errors << "install: " << what << ": the path holds a line break or another control character, "
                   << "which a unit file cannot carry\n";
            return 1;
        }
    if (::geteuid() != 0) {
        errors << "install: not root\n";
        return 1;
    }
    std::optional<uid_t> uid = installingUser(options);
    if (!uid) {
        errors << "install: no user (run it through pkexec or sudo, or give --uid)\n";
        return 1;
    }
    const passwd* user = ::getpwuid(*uid);
    if (!user) {
        errors << "install: uid " << *uid << " has no user name\n";
        return 1;
    }
    const std::string userName = user->pw_name;
    // The polkit folder belongs to polkit's own user; the program and its units must be root's.
    for (const fs::path& folder : {options.copyFolder, options.unitFolder})
        if (std::optional<std::string> unsafe = unsafeFolder(folder)) {
            errors << *unsafe << '\n';
            return 1;
        }

    // A program is larger than any document (a sanitized build is over 64 MiB).
    std::optional<std::string> program = Files::readRegular("/proc/self/exe", std::uint64_t{512} << 20);
    if (!program) {
        errors << "install: cannot read this program\n";
        return 1;
    }
    Made made;
    const fs::path copy = options.copyFolder / FanHelperIDs::programName;
    if (!made.folders(options.copyFolder, 0755, errors) || !made.file(copy, *program, 0755, errors) ||
        !made.file(options.unitFolder / socketUnitName, helperSocketUnit(*uid), 0644, errors) ||
        !made.file(options.unitFolder / serviceUnitName, helperServiceUnit(copy, *options.app, *uid), 0644, errors) ||
        !made.file(options.polkitFolder / ruleName, helperPolkitRule(userName), 0644, errors)) {
        made.undo(errors);
        return 1;
    }
    if (!systemctl({"daemon-reload"}, errors) || !systemctl({"enable", socketUnitName}, errors) ||
        !systemctl({"restart", socketUnitName}, errors) || !systemctl({"try-restart", serviceUnitName}, errors))
        return 1;
    return 0;
}

int uninstallHelper(const HelperOptions& options, std::ostream& errors) {
    if (::geteuid() != 0) {
        errors << "uninstall: not root\n";
        return 1;
    }
    // The polkit folder belongs to polkit's own user; the program and its units must be root's.
    for (const fs::path& folder : {options.copyFolder, options.unitFolder})
        if (std::optional<std::string> unsafe = unsafeFolder(folder)) {
            errors << *unsafe << '\n';
            return 1;
        }
    // Stopping the service gives everything back (its stop step runs the hand-back).
    systemctl({"disable", "--now", socketUnitName, serviceUnitName}, errors);
    bool removed = true;
    for (const fs::path& file : {options.unitFolder / socketUnitName, options.unitFolder / serviceUnitName,
                                 options.polkitFolder / ruleName, options.copyFolder / FanHelperIDs::programName}) {
        std::error_code ec;
        fs::remove(file, ec);
        if (ec) {
            errors << file.string() << ": " << ec.message() << '\n';
            removed = false;
        }
    }
    std::error_code ec;
    fs::remove(options.copyFolder, ec);  // only when nothing else is left in it
    return systemctl({"daemon-reload"}, errors) && removed ? 0 : 1;
}
