/*
 * Gives each paired device a cached copy of its work tree and works out which files must be sent
 * for the next job. The state between jobs is on disk: "host.json" tells whose copy it is,
 * "manifest.json" what is known to be in place. `prepare` must come first, since `reuse` opens the
 * "work" folder it makes. `reuse` reads the old marker but does not replace it, so `writeMarker`
 * belongs after it; written earlier, it would make another device's files look like this one's.
 * `sweep` works on the whole root and leaves alone the folders it is told are in use.
 */
#include "TermCore/Runners/RunnerWorkFolders.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/Signatures.hpp"
#include "Platform/TreeRemover.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace RunnerWorkFolders {

namespace {

// Tools that honour cache directory tags look for the signature at the very start of the file, so
// it has to stay the first line.
constexpr const char* cacheTag =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This folder holds copies of paired machines' work trees for the jobs they send.\n";

// Makes `folder` (0700) when missing; refuses a link or anything but a folder there.
void makeFolder(const fs::path& folder) {
    // `lstat` reports a link itself and not what it points to, so a link to a folder fails the
    // `S_ISDIR` test below. It runs again after creation so that the test judges what is there
    // now.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw RunnerFiles::Refusal(folder.string() + ": " + error.message());
        if (::lstat(folder.c_str(), &st) != 0) throw RunnerFiles::Refusal(folder.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) throw RunnerFiles::Refusal(folder.string() + " is not a folder");
    ::chmod(folder.c_str(), 0700);
}

bool isTemporaryName(std::string_view name) {
    // The prefix and suffix take 4 characters each, which leaves exactly 8 between them, as in
    // ".qv-a1b2c3d4.tmp".
    return name.size() == 16 && name.starts_with(".qv-") && name.ends_with(".tmp");
}

// Removes the temporary files of interrupted receipts in the folder open at `fd` and below,
// reaching every folder by descriptor and following no link.
void removeTemporaries(int fd) {
    // `fd` may be an `O_PATH` descriptor, which cannot be listed, so "." is opened through it for
    // reading. `fdopendir` takes over the new descriptor and `closedir` closes it; `fd` stays the
    // caller's.
    int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // Subfolders are noted here and entered after the listing is closed, so going deeper keeps one
    // descriptor open per level and not two.
    std::vector<std::string> folders;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) folders.push_back(name);
        else if (isTemporaryName(name)) ::unlinkat(fd, name.c_str(), 0);
    }
    ::closedir(dir);
    for (const std::string& name : folders) {
        // `O_NOFOLLOW` makes this fail if the folder was swapped for a link after the `fstatat`
        // above.
        int sub = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        removeTemporaries(sub);
        ::close(sub);
    }
}

std::string parentOf(const std::string& path) {
    // "a/b/c" gives "a/b" and "a" gives the empty string, which stands for the work folder itself.
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Removes the file or link at `path` and then its emptied folders upwards, all beneath
// `work`; stops at the first that cannot go.
void removeWithEmptiedFolders(const BeneathFiles::Folder& work, const std::string& path) {
    try {
        if (!Snapshot::validRelativePath(path)) return;
        work.remove(path);
        // For "a/b/c.txt" this removes "b" within "a", then "a" within the work folder, and ends
        // before the work folder itself. `AT_REMOVEDIR` fails on a folder that still holds
        // something, which is what stops the climb.
        for (std::string folder = parentOf(path); !folder.empty(); folder = parentOf(folder)) {
            BeneathFiles::Descriptor above = work.openFolder(parentOf(folder), O_PATH);
            if (::unlinkat(above.get(), RunnerFiles::lastPiece(folder).c_str(), AT_REMOVEDIR) != 0) return;
        }
    } catch (const BeneathFiles::BeneathError&) {
    }
}

// Opening is the whole test; the descriptor is dropped at once.
bool isFolderAt(const BeneathFiles::Folder& work, const std::string& path) {
    try {
        work.openFolder(path, O_PATH);
        return true;
    } catch (const BeneathFiles::BeneathError&) {
        return false;
    }
}

}  // namespace

bool validRepoKey(std::string_view key) {
    // Without "/" and without a leading "." a key is always one plain path piece, never "." or
    // "..".
    if (key.empty() || key.size() > 100 || key.front() == '.') return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

std::string folderName(const std::string& repoKey, const std::string& deviceKey) {
    return repoKey + "-" + Crypto::sha256Hex(deviceKey).substr(0, 8);
}

bool validFolderName(std::string_view name) {
    // The shortest name is 10 characters: a key of one, the dash and eight digits. The dash is
    // found by counting from the end because keys may hold dashes too: "my-app-0123abcd" has 15
    // characters, the dash at index 6 and the key "my-app".
    if (name.size() < 10 || name[name.size() - 9] != '-') return false;
    std::string_view tag = name.substr(name.size() - 8);
    return validRepoKey(name.substr(0, name.size() - 9)) &&
           std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path defaultRoot() { return Paths::productCache() / "runner"; }

std::string hostTag(const fs::path& root) { return Crypto::sha256Hex(root.string()).substr(0, 8); }

void prepare(const fs::path& root, const std::string& repoKey) {
    // Goes from the top down, so a link at any of the three levels is refused before something is
    // made below it.
    makeFolder(root);
    if (!fs::exists(root / "CACHEDIR.TAG")) Files::writeAtomically(root / "CACHEDIR.TAG", cacheTag, 0600);
    makeFolder(root / repoKey);
    makeFolder(root / repoKey / "work");
}

std::optional<Marker> readMarker(const fs::path& repo) {
    // A missing marker and one that does not decode look the same to callers; `sweep` then goes by
    // file times.
    std::optional<std::string> text = Files::read(repo / "host.json");
    if (!text) return std::nullopt;
    return Json::fromJson<Marker>(*text, Json::Form::store);
}

void writeMarker(const fs::path& repo, const std::string& host, Date now) {
    if (std::optional<std::string> text = Json::toJson(Marker{host, Clock::secondsSince1970(now)}, Json::Form::store))
        Files::writeAtomically(repo / "host.json", *text, 0600);
}

Snapshot::Manifest readManifest(const fs::path& repo) {
    std::optional<std::string> text = Files::read(repo / "manifest.json");
    if (!text) return {};
    // With an empty result `reuse` has no old entries to carry over, so the manifest it saves is
    // empty as well.
    return Json::fromJson<Snapshot::Manifest>(*text, Json::Form::store).value_or(Snapshot::Manifest{});
}

void saveManifest(const Snapshot::Manifest& manifest, const fs::path& repo) {
    if (std::optional<std::string> text = Json::toJson(manifest, Json::Form::store))
        Files::writeAtomically(repo / "manifest.json", *text, 0600);
}

void removeManifest(const fs::path& repo) {
    std::error_code ignored;
    fs::remove(repo / "manifest.json", ignored);
}

bool onDiskMatches(const Snapshot::ManifestEntry& entry, const BeneathFiles::Folder& work) {
    try {
        // The link test comes first because it settles both cases: a link entry needs a link with
        // the right target, and a file entry fails when a link stands there. Files are compared by
        // type and size; the digest is used for links alone.
        std::optional<std::string> target = work.linkTarget(entry.path);
        if (Snapshot::isLink(entry)) return target && Crypto::sha256Hex(*target) == entry.sha256;
        if (target) return false;
        BeneathFiles::Descriptor file = work.openForReading(entry.path);
        struct stat st {};
        return ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == entry.size;
    } catch (const BeneathFiles::BeneathError&) {
        return false;
    }
}

std::set<std::string> reuse(const Snapshot::Manifest& manifest, const fs::path& repo, const std::string& host) {
    Snapshot::Manifest old = readManifest(repo);
    std::optional<Marker> marker = readMarker(repo);
    if (marker && marker->host != host) {
        // Another device's copy: nothing of it is trusted or shown to this one.
        TreeRemover::removeContents(repo, "work");
        old.clear();
    }
    const BeneathFiles::Folder work(repo / "work");
    // Done before the removals below, because a leftover temporary file would keep an otherwise
    // emptied folder from going. The opened folder lives until the call returns, so its descriptor
    // stays valid throughout.
    removeTemporaries(work.openFolder("", O_PATH).get());
    for (const std::string& path : Snapshot::removed(manifest, old)) removeWithEmptiedFolders(work, path);

    std::vector<std::string> asked = Snapshot::need(manifest, old);
    std::set<std::string> need(asked.begin(), asked.end());
    // Comparing manifests tells what the sender changed; this pass adds what a job changed or
    // deleted here since, as far as `onDiskMatches` can tell.
    for (const Snapshot::ManifestEntry& entry : manifest)
        if (!need.contains(entry.path) && !onDiskMatches(entry, work)) need.insert(entry.path);

    // A folder of leftovers where a file now goes would fail every receipt of that file.
    for (const Snapshot::ManifestEntry& entry : manifest) {
        if (!need.contains(entry.path) || !isFolderAt(work, entry.path)) continue;
        // The slash keeps "build.txt" from counting as beneath "build", while "build/x" does
        // count.
        const std::string beneath = entry.path + "/";
        bool holdsEntries = std::any_of(manifest.begin(), manifest.end(),
                                        [&](const Snapshot::ManifestEntry& e) { return e.path.starts_with(beneath); });
        if (!holdsEntries) TreeRemover::removeTree(work.path(), entry.path);
    }

    std::map<std::string, const Snapshot::ManifestEntry*> byPath;
    for (const Snapshot::ManifestEntry& entry : manifest) byPath[entry.path] = &entry;
    // Saved before the needed files arrive, so an interrupted transfer never leaves a manifest
    // that claims them. With a, b on record and a, c wanted, where a is unchanged and c is needed,
    // b is removed, c is asked for and only a is written back.
    Snapshot::Manifest kept;
    for (const Snapshot::ManifestEntry& entry : old)
        if (byPath.contains(entry.path) && !need.contains(entry.path)) kept.push_back(entry);
    saveManifest(kept, repo);

    for (const Snapshot::ManifestEntry& entry : manifest) {
        // Files about to be received are skipped, and so are links, whose own permission bits are
        // not used. The mask drops the set-id and sticky bits: 04755 becomes 0755.
        if (need.contains(entry.path) || Snapshot::isLink(entry)) continue;
        try {
            BeneathFiles::Descriptor file = work.openForReading(entry.path);
            ::fchmod(file.get(), entry.mode & 0777);
        } catch (const BeneathFiles::BeneathError&) {
        }
    }
    return need;
}

std::vector<std::string> sweep(const fs::path& root, Date now, const std::function<bool(const std::string&)>& hostAllowed,
                               const std::set<std::string>& inUse) {
    std::vector<std::string> removed;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return removed;
    // Names are collected first so that no folder is removed while the root is being listed;
    // sorting gives the result a steady order.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) names.push_back(entry.path().filename().string());
    if (error) return removed;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // The name test also passes over "CACHEDIR.TAG" and whatever else lies in the root without
        // a key, dash and digits.
        if (!validFolderName(name) || inUse.contains(name)) continue;
        fs::path repo = root / name;
        if (::lstat(repo.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::optional<Marker> marker = readMarker(repo);
        double lastUse = 0;
        if (marker) {
            lastUse = marker->used;
        } else {
            // Without a marker the later of two times counts as the last use: the folder's own and
            // that of its manifest.
            lastUse = static_cast<double>(st.st_mtim.tv_sec);
            struct stat manifest {};
            if (::lstat((repo / "manifest.json").c_str(), &manifest) == 0)
                lastUse = std::max(lastUse, static_cast<double>(manifest.st_mtim.tv_sec));
        }
        // Without a marker the device is unknown, so age alone decides.
        bool disallowed = marker && !hostAllowed(marker->host);
        // A folder unused for exactly 1209600 seconds stays and goes once that is exceeded. A last
        // use in the future gives a negative age, so the folder stays.
        if (!disallowed && Clock::secondsSince1970(now) - lastUse <= keepSeconds) continue;
        // A name is reported only when its folder is really gone; a partly removed one can be
        // tried again by a later sweep.
        if (TreeRemover::removeTree(root, name).complete() && !fs::exists(repo)) removed.push_back(name);
    }
    return removed;
}

}  // namespace RunnerWorkFolders
