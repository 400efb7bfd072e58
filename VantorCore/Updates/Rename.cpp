// Finding where a copy of the former name goes, and the script that moves it there.

#include "VantorCore/Updates/Rename.hpp"

#include "Platform/Paths.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "VantorCore/Updates/InstalledFiles.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Rename {

namespace {

namespace fs = std::filesystem;

// $0 "rename", $1 the release folder, $2 its new path, $3 the process to wait for, $4 the
// tool's link, $5 the former link, $6 the current link, $7 the desktop's entry, $8 the
// list of the copy's files within the release folder.
constexpr const char* script = R"sh(i=0
while kill -0 "$3" 2>/dev/null && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
app=$1
if [ ! -e "$2" ] && [ ! -L "$2" ] && mv -T -- "$1" "$2"; then
  app=$2
  case $(readlink -- "$4") in
    "$1/bin/tavvan") ln -sfn -- "$2/bin/tavvan" "$4" ;;
    "$5/bin/tavvan") ln -sfn -- "$6/bin/tavvan" "$4" ;;
  esac
  if [ "$(readlink -- "$5")" = "${1##*/}" ]; then rm -f -- "$5"; fi
  if [ ! -e "$6" ] && [ ! -L "$6" ]; then ln -s -- "${2##*/}" "$6"; fi
  if [ "$(readlink -- "$6")" = "${2##*/}" ]; then app=$6; fi
  for entry in "$2/share/applications/tavrin-kelvane.desktop" "$7"; do
    if [ ! -f "$entry" ] || [ -L "$entry" ]; then continue; fi
    while IFS= read -r line || [ -n "$line" ]; do
      for head in "Exec=\"" "Icon="; do
        case $line in
          "$head$5/"*) line=$head$6/${line#"$head$5/"} ;;
          "$head$1/"*) line=$head$2/${line#"$head$1/"} ;;
        esac
      done
      printf '%s\n' "$line"
    done < "$entry" > "$entry.renaming" && mv -f -- "$entry.renaming" "$entry" || rm -f -- "$entry.renaming"
  done
  list=$2/$8
  kept=${2%/*}/.${2##*/}.installed-files
  rm -f -- "$list"
  mkdir -p -- "${list%/*}" && {
    if [ "$(readlink -- "$6")" = "${2##*/}" ]; then printf '%s\n' "$6"; fi
    if [ -f "$7" ] && [ ! -L "$7" ] &&
      grep -qFx -e "Exec=\"$6/bin/tavrin-kelvane\"" -e "Exec=\"$2/bin/tavrin-kelvane\"" -- "$7"; then
      printf '%s\n' "$7"
    fi
    find "$2" ! -type d -print | LC_ALL=C sort
    printf '%s\n' "$list"
  } > "$kept" && mv -f -- "$kept" "$list" || rm -f -- "$kept"
fi
open "$app/bin/tavrin-kelvane"
)sh";

// Does not follow links, so a dangling link still counts as something occupying the path.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool due(const UserDefaults& defaults, const std::string& build, double now) {
    // Another build, or no recorded one, may try at once; the waiting time holds only for the
    // build that tried last.
    if (defaults.text(triedKey) != build) return true;
    std::optional<double> at = defaults.real(triedAtKey);
    // The time may be stored as a whole number, so an integer is accepted when no real is found.
    if (!at) {
        if (std::optional<std::int64_t> whole = defaults.integer(triedAtKey)) at = static_cast<double>(*whole);
    }
    if (!at) return true;
    const double elapsed = now - *at;
    // With a try at 1000, a `now` of 4599 is too early and 4600 is allowed. A `now` of 900 gives a
    // negative time and is allowed, so a clock set back cannot block the move for long.
    return elapsed < 0 || elapsed >= retryAfter;
}

std::optional<std::string> destination(const std::string& folder, const std::vector<std::string>& roots) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string parent = folder.substr(0, slash);
    const std::string name = folder.substr(slash + 1);
    const std::string head = oldAppFile + "-";
    // The rest after the head must be a version beginning with a digit: "tavrin-vantor-2.1"
    // passes, while "tavrin-vantor-beta" and the bare link name do not.
    if (name.compare(0, head.size(), head) != 0 || !SelfUpdate::versionNamesFolder(name.substr(head.size())))
        return std::nullopt;
    bool listed = false;
    for (const std::string& root : roots) listed = listed || root == parent;
    // Renaming a folder changes its parent, so it is the parent that must be writable.
    if (!listed || ::access(parent.c_str(), W_OK) != 0) return std::nullopt;
    const std::string renamed = parent + "/" + newAppFile + "-" + name.substr(head.size());
    // This holds only for the moment of asking; the script tests the new folder's path again just
    // before it renames.
    if (exists(renamed) || exists(parent + "/" + newAppFile)) return std::nullopt;
    return renamed;
}

std::string desktopEntry(const std::string& root) {
    const std::string home = Paths::home().string();
    // An empty home or "/" does not count as a home folder. The added slash keeps /home/ab from
    // matching a home of /home/a.
    const bool inHome = home.size() > 1 && home.front() == '/' && (root == home || root.rfind(home + "/", 0) == 0);
    const fs::path folder = inHome ? Paths::dataHome() / "applications" : fs::path("/usr/local/share/applications");
    return (folder / (newAppFile + ".desktop")).string();
}

// The pid returned tells only that the shell started, not that the folder was moved. In the
// script, the new file list is gathered in a hidden file beside the release folder and then moved
// in, so that `find` does not list the unfinished file.
pid_t move(const std::string& from, const std::string& to, pid_t pid, const std::string& link, bool relaunch,
           const std::string& entry) {
    std::string text = script;
    const std::string open = "open \"$app/bin/tavrin-kelvane\"\n";
    // The script's last line is a placeholder that must match `open` exactly, or the replace
    // throws std::out_of_range. The program is started in the background, so the shell can end
    // without waiting for it.
    text.replace(text.find(open), open.size(),
                 relaunch ? "\"$app/bin/tavrin-kelvane\" </dev/null >/dev/null 2>&1 &\n" : "true\n");
    // Both links are derived from the parent of `to`, and the script compares their targets with
    // bare folder names, so `from` must lie in the same folder.
    const std::string parent = fs::path(to).parent_path().string();
    ProcessSpawn::Request request;
    request.executable = "/bin/sh";
    // After the script text, sh takes these in order as $0 to $8, so their order must match the
    // script's. Paths travel as parameters instead of being put into the text, so spaces or quotes
    // in them are not parsed as shell code.
    request.arguments = {"-c", text, "rename", from, to, std::to_string(pid), link,
                         parent + "/" + oldAppFile, parent + "/" + newAppFile, entry, InstalledFiles::listPath};
    // The script has to outlive the caller, since it waits for that process to end.
    request.detach = ProcessSpawn::Detach::session;
    const pid_t started = ProcessSpawn::start(request);
    if (started == 0) throw RenameError(std::string("cannot start /bin/sh: ") + std::strerror(errno));
    return started;
}

}  // namespace Rename
