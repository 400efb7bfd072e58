#pragma once
// The copies of paired machines' work trees kept on this machine for their jobs: the work
// root, one repository folder per device and repository key with its marker
// ("host.json"), its manifest of the files known to be in place ("manifest.json") and the
// work folder itself; reusing a folder for the next job so that only changed files
// travel again, and sweeping away folders nobody uses. Everything inside a work folder is
// reached through its descriptor, never by following a link a job may have left there.

#include "Platform/BeneathFiles.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace RunnerWorkFolders {

namespace fs = std::filesystem;

// Older than this, a repository folder nobody used is removed (14 days).
inline constexpr double keepSeconds = 1209600;

// 1 to 100 characters, not beginning with ".", each an ASCII letter, digit, ".", "_" or "-".
bool validRepoKey(std::string_view key);

// The repository folder of `repoKey` for the device with this static key (raw): each
// device has folders of its own, so a key alone never reaches another device's copy.
std::string folderName(const std::string& repoKey, const std::string& deviceKey);
// What `folderName` can give: a valid key, "-" and eight hexadecimal digits.
bool validFolderName(std::string_view name);

// $XDG_CACHE_HOME/TavrinVantor/runner, or ~/.cache/TavrinVantor/runner.
fs::path defaultRoot();

// Eight hexadecimal digits of the SHA-256 of the root's path: what this host's guest units
// are named by, so hosts with other roots never end each other's jobs.
std::string hostTag(const fs::path& root);

// The work root (0700, with a CACHEDIR.TAG), the repository folder `repoKey` and its "work"
// folder (0700 each). Throws RunnerFiles::Refusal when one is a link or not a folder.
void prepare(const fs::path& root, const std::string& repoKey);

// "host.json": which device (the base64url text of its key) last used the folder, when.
struct Marker {
    std::string host;
    double used = 0;  // seconds since 1970

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("host", self.host)("used", self.used); }
};
std::optional<Marker> readMarker(const fs::path& repo);
void writeMarker(const fs::path& repo, const std::string& host, Date now);  // failures ignored

// "manifest.json"; missing or unreadable reads as empty. Saving ignores failures.
Snapshot::Manifest readManifest(const fs::path& repo);
void saveManifest(const Snapshot::Manifest& manifest, const fs::path& repo);
void removeManifest(const fs::path& repo);

// Whether the item at the entry's path in the work folder looks as the entry says: a link
// whose target has the entry's digest, or a regular file of the entry's size.
bool onDiskMatches(const Snapshot::ManifestEntry& entry, const BeneathFiles::Folder& work);

// Readies the repository folder for a job of `host` with `manifest` and gives the paths
// to ask for. A folder last used by another device is emptied and trusted for nothing;
// temporary files of an interrupted receipt go; files that left the manifest are removed
// (and their emptied folders); a folder standing where a file of the manifest goes is
// removed unless a manifest entry lies beneath it; "manifest.json" is rewritten to the
// entries already in place, whose permission bits are set again.
std::set<std::string> reuse(const Snapshot::Manifest& manifest, const fs::path& repo, const std::string& host);

// Removes the repository folders under `root` (valid folder names only, real folders only, never
// one in use) whose device is no longer allowed or that nobody used for `keepSeconds`;
// gives their names.
std::vector<std::string> sweep(const fs::path& root, Date now, const std::function<bool(const std::string&)>& hostAllowed,
                               const std::set<std::string>& inUse);

}  // namespace RunnerWorkFolders
