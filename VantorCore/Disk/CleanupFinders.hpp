#pragma once
// What the cleanup preview finds at preview time rather than in the fixed catalogue:
// installers, idle project build folders, simulator device folders of removed runtimes,
// and the dynamic targets (temporary files, old logs, partial downloads, old tool
// versions, Homebrew leftovers, simulator runtimes and images). The preview calls these
// and the run hands every item to `removeDynamic` before removing paths itself.

#include "Platform/Clock.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Cleanup {

// Installers ------------------------------------------------------------------------

// Lower-cased extensions of installer files: dmg, pkg, mpkg, xip, iso, deb, rpm.
const std::set<std::string>& installerExtensions();
// The home folder's `fixed` folder ("~/Downloads"), then the desktop's folder of
// `xdgName` ("DOWNLOAD", user-dirs.dirs) when it is another one.
std::vector<std::string> homeAndUserDir(const std::string& fixed, std::string_view xdgName);
// ~/Downloads, ~/Desktop, then the desktop's own download and desktop folders
// (user-dirs.dirs) when they are other folders.
std::vector<std::string> installerFolders();
// Installer files older than a day in the installer folders, ascending.
std::vector<std::string> oldInstallers(Date now);
// The installer entries (not links) of one folder at least a day old, in listing order.
std::vector<std::string> installers(const std::string& folder, Date now);

// Project build folders ---------------------------------------------------------------

// Idle build folders under the project roots (may begin with "~"), ascending.
std::vector<std::string> projectBuildFolders(const std::vector<std::string>& roots, Date now);
// One step of the project walk: judges the folder's build folders, then walks its
// subfolders at depth + 1 (never deeper than 5).
void findBuildFolders(const std::string& folder, int depth, Date now, std::vector<std::string>& into);
// The newest modification date of a folder and its direct entries.
Date lastChange(const std::string& folder);

// Simulator devices -------------------------------------------------------------------

// The simulator tool (xcrun) found on PATH; empty when there is none.
std::string simulatorTool();
// Device folders of simulators whose runtime is gone.
std::vector<std::string> unavailableSimulatorFolders();

// Dynamic targets ---------------------------------------------------------------------

// Executables of this user's running processes as read from `processes` (this machine
// unless told), the in-use list of the dynamic finders.
std::vector<std::string> runningExecutables(const ProcessTable::Source& processes = {});
// The dynamic items in table order. `running`: names of all running processes.
std::vector<Item> dynamicItems(const std::set<std::string>& running, const std::vector<std::string>& inUse,
                               bool userFolders, Date now);
// Removes `item` when its id is one of the specially removed dynamic targets and answers
// what stayed (complete when everything went); nothing for any other id.
std::optional<TreeRemover::Outcome> removeDynamic(const Item& item);

// The user's own temporary folder, resolved: $TMPDIR when it is a folder of this user
// with mode 0700 that is neither /tmp, /var/tmp, the home folder nor above it.
std::optional<std::string> temporaryFolder();
// Old entries of the temporary folder, ascending: changed more than three days ago,
// holding no socket or pipe and no executable of `inUse`.
std::vector<std::string> oldTemporaryFiles(Date now, const std::vector<std::string>& inUse);
// The newest modification date of `path` and what lies below it down to `depth` levels
// (the first 500 names of each folder); links are not followed.
Date newestChange(const std::string& path, int depth);
// Removes temporary entries that lie, unresolved, inside the temporary folder.
TreeRemover::Outcome removeTemporaryFiles(const std::vector<std::string>& paths);

// Log files changed more than 30 days ago (at most 5000), ascending: any file down to
// four levels below ~/Library/Logs; in $XDG_STATE_HOME only files named *.log, *.log.N
// or *.log.gz, never a database's NNNNNN.log nor anything in a folder holding CURRENT
// or LOCK.
std::vector<std::string> oldLogs(Date now);
// True when a file of the state folder may count as a log by its name.
bool isStateLogName(const std::string& name);

// Lower-cased extensions of unfinished downloads.
const std::set<std::string>& partialDownloadExtensions();
// Unfinished downloads older than a day in the download folders, ascending.
std::vector<std::string> partialDownloads(Date now);
// The path of one entry of a download folder when it is an unfinished download older
// than a day.
std::optional<std::string> partialDownload(const std::string& name, const std::string& folder, Date now);

// Versions ----------------------------------------------------------------------------

// The first version (two to four dot-separated numbers, not after a digit or a comma)
// in a text.
std::optional<std::vector<std::int64_t>> versionNumbers(std::string_view text);
// True when `a` orders before `b`; a proper prefix orders first.
bool versionPrecedes(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);
// Folders the old-tool-versions walk starts from, home expanded.
std::vector<std::string> toolVersionRoots();
// All version folders but the newest and those running, in folders holding two or more.
std::vector<std::string> oldToolVersions(const std::vector<std::string>& inUse);
void collectOldVersions(const std::string& folder, int depth, const std::vector<std::string>& inUse,
                        std::vector<std::string>& into);
// Device-support entries older than the two newest major.minor versions per platform.
std::vector<std::string> oldDeviceSupport();

// Older app copies ----------------------------------------------------------------------

// The apps of the list grouped by bundle identifier (apps without one left out), each
// group in list order.
std::map<std::string, std::vector<Uninstall::App>> appsByBundleID(const std::vector<Uninstall::App>& apps);
// The user's app copies (~/Applications, ~/.local/opt, ~/.local/bin, and with
// `userFolders` ~/Downloads and ~/Desktop) older than another copy of the same app,
// ascending; never the newest, a running one, one of the newest's version or one that
// an `inUse` executable lies in.
std::vector<std::string> olderAppCopies(bool userFolders, const std::vector<std::string>& inUse);
std::vector<std::string> olderAppCopies(const std::vector<Uninstall::App>& apps, const std::vector<std::string>& inUse);
// Moves each copy to the trash while the listing still gives it and it is safe; the
// error texts ("PATH: refused" for any other path).
std::vector<std::string> removeOlderAppCopies(const std::vector<std::string>& paths);

// Homebrew ----------------------------------------------------------------------------

// The Homebrew executables looked at, in order.
std::vector<std::string> brewCandidates();
// The first candidate that is an executable file no other user owns or can change.
std::optional<std::string> brewPath();
std::optional<std::string> brewPath(const std::vector<std::string>& candidates);

struct BrewDryRun {
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    friend bool operator==(const BrewDryRun&, const BrewDryRun&) = default;
};
// What Homebrew's cleanup would remove; nothing when Homebrew is missing, fails or lists
// nothing.
std::optional<BrewDryRun> homebrewDryRun();
// The paths and size estimate of a dry run's output; nothing when it lists no path.
std::optional<BrewDryRun> parseBrewDryRun(std::string_view output);
// Runs Homebrew's cleanup; the error texts.
std::vector<std::string> removeHomebrewOld();

// Simulator runtimes and images -----------------------------------------------------------

struct RuntimeInfo {
    std::string id;
    std::string runtime;
    std::string platform;
    std::string version;
    std::int64_t bytes = 0;
    std::optional<Date> used;
    bool deletable = false;
};

struct Runtime {
    std::string id;
    std::string label;
    std::int64_t bytes = 0;
    friend bool operator==(const Runtime&, const Runtime&) = default;
};

// The members of the output of "simctl runtime list -j", each an object; nothing when it
// is not a JSON object of objects.
std::optional<std::vector<std::pair<std::string, Json::Value>>> runtimeListMembers(std::string_view output);
// The text under `key` of a JSON object; nothing when it is missing or not a text.
std::optional<std::string> textMember(const Json::Value& object, std::string_view key);
// Registered runtimes from the output of "simctl runtime list -j"; nothing when it is not
// a JSON object of objects.
std::optional<std::vector<RuntimeInfo>> parseRuntimeList(std::string_view output);
// The runtime identifiers with at least one device in "simctl list devices -j" output.
std::set<std::string> runtimesInUse(std::string_view output);
// Runtimes grouped by platform and device-model suffix, groups in first-met order.
std::vector<std::vector<RuntimeInfo>> runtimeGroups(const std::vector<RuntimeInfo>& runtimes);
// The runtimes that may go, sorted by label.
std::vector<Runtime> oldRuntimes(const std::vector<RuntimeInfo>& runtimes, const std::set<std::string>& inUse,
                                 Date now);
// The same, from the simulator tool; empty without it.
std::vector<Runtime> oldSimulatorRuntimes(Date now);
// Deletes the runtimes named by the labels; the error texts.
std::vector<std::string> removeSimulatorRuntimes(const std::vector<std::string>& labels);

struct RegisteredRuntime {
    std::string build;
    std::string path;
    std::string state;
};

struct DownloadedImage {
    std::string path;
    std::string platform;
    std::string build;
    std::string version;
    Date modified;
};

inline constexpr const char* simulatorImageRoot = "/System/Library/AssetsV2";

std::optional<std::vector<RegisteredRuntime>> parseRegisteredRuntimes(std::string_view output);
std::optional<std::vector<RegisteredRuntime>> registeredRuntimes();
bool isDownloadedImage(const std::string& path, const std::string& root);
std::string imagePlatform(const std::string& assetTypeFolder);
std::vector<DownloadedImage> downloadedImages(const std::string& root);
// The images to offer as (installed, spare).
std::pair<std::vector<DownloadedImage>, std::vector<DownloadedImage>> classifyImages(
    const std::vector<DownloadedImage>& images, const std::vector<RegisteredRuntime>& registered, Date now);
// "sudo rm -rf -- 'P1' 'P2' ..."
std::string terminalRemoveCommand(const std::vector<std::string>& paths);
std::vector<Item> simulatorImageItems(const std::set<std::string>& running, Date now, const std::string& root,
                                      std::optional<std::vector<RegisteredRuntime>> registered = std::nullopt,
                                      std::optional<std::vector<DownloadedImage>> images = std::nullopt);
// Removes downloaded images (image folders under `root`) through the password prompt;
// the error lines.
std::vector<std::string> removeSimulatorImages(const std::vector<std::string>& paths,
                                               const std::string& root = simulatorImageRoot);

}  // namespace Cleanup
