/*
 * Manages a stored list of file paths with pins and times, and carries out file work: zipping,
 * finding free names and finding recent screenshots. The list functions take items and return a
 * new list, leaving the stored file to `load` and `save`. Items are matched by path text, so
 * `adding`, `removing` and `pinning` first pass paths through `standard`. `compress` builds its
 * archive in a hidden folder beside the sources, and `place` then moves it to a free name without
 * replacing anything.
 */
#include "VantorCore/Companion/Shelf.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/Random.hpp"
#include "Platform/UserDirs.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ShelfItem::name() const { return std::filesystem::path(path).filename().string(); }

namespace Shelf {

namespace {

// Changes ASCII letters alone, so the bytes of other UTF-8 characters pass through and the locale
// plays no part.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence length; a stray continuation byte gives 0
        // and counts as invalid.
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool good = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; good && k < length; ++k)
            good = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 2;
        if (good && length > 1) {
            // The mask keeps the lead byte's payload: for two bytes 0x7F >> 2 is 0x1F, five bits.
            std::uint32_t cp = b & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            // The least value for each length rules out overlong forms: C0 AF decodes to 0x2F,
            // below the 0x80 that two bytes must reach. Surrogates and values past U+10FFFF fail
            // as well.
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            good = cp >= least[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (good) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Moves on by a single byte so that a good character after a broken lead survives: E2
            // 41 gives U+FFFD and "A".
            ++i;
        }
    }
    return out;
}

// Read once per process, so a later change to the table goes unseen until a restart. Without the
// file the text is empty and `isImage` is false for every path.
const std::string& systemGlobs() {
    static const std::string text = Files::read("/usr/share/mime/globs2").value_or("");
    return text;
}

}  // namespace

// A dot at the very start marks a hidden name, not an extension: ".bashrc" stays whole, while
// "a.tar.gz" splits into "a.tar" and "gz".
std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

fs::path url() { return VantorStore::directory() / "notch-shelf.json"; }

std::vector<ShelfItem> load(const fs::path& file) {
    return VantorStore::readDocument<std::vector<ShelfItem>>(file).value_or(std::vector<ShelfItem>{});
}

void save(const std::vector<ShelfItem>& items, const fs::path& file) {
    // The `chmod` after the write settles the mode on owner read and write.
    writeJSON(items, file, 0600);
    ::chmod(file.c_str(), 0600);
}

std::vector<ShelfItem> shown(const std::vector<ShelfItem>& items, const Exists& exists) {
    std::vector<ShelfItem> out;
    for (const ShelfItem& item : items)
        if (exists(item.path)) out.push_back(item);
    // Pinned items come first, and each part runs from newest to oldest; the stable sort keeps the
    // stored order for equal times.
    std::stable_sort(out.begin(), out.end(), [](const ShelfItem& a, const ShelfItem& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return a.added > b.added;
    });
    return out;
}

std::string standard(std::string_view path) {
    fs::path p(path);
    if (p.is_relative()) {
        // With no readable current folder, a relative path is taken from the root.
        std::error_code error;
        fs::path here = fs::current_path(error);
        p = (error ? fs::path("/") : here) / p;
    }
    // Works on the text alone: "/a/./b/../c/" becomes "/a/c". Links are not resolved, so a file
    // reached through a link and directly counts as two paths.
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    // POSIX lets a path begin with exactly two slashes; standard paths begin with one.
    while (out.size() > 1 && out[0] == '/' && out[1] == '/') out.erase(0, 1);
    return out;
}

std::vector<ShelfItem> adding(const std::vector<std::string>& paths, std::vector<ShelfItem> items, Date now) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string s = standard(paths[i]);
        if (s.empty() || s[0] != '/' || s == "/") continue;
        // A path already listed is moved to the end with a new time, but its pin carries over.
        bool pinned = false;
        auto first = std::find_if(items.begin(), items.end(), [&](const ShelfItem& item) { return item.path == s; });
        if (first != items.end()) pinned = first->pinned;
        std::erase_if(items, [&](const ShelfItem& item) { return item.path == s; });
        // One extra millisecond per position keeps the times of one batch apart, so the last path
        // given counts as the newest.
        items.push_back({s, now + std::chrono::milliseconds(static_cast<long long>(i)), pinned});
    }
    // These pointers refer into `items`, which must not grow or shrink until `out` is built.
    // Pinned items don't count towards `most`; of the others the newest stay, and `out` follows
    // the order of `items` rather than the sorted one.
    std::vector<const ShelfItem*> unpinned;
    for (const ShelfItem& item : items)
        if (!item.pinned) unpinned.push_back(&item);
    std::stable_sort(unpinned.begin(), unpinned.end(),
                     [](const ShelfItem* a, const ShelfItem* b) { return a->added > b->added; });
    if (unpinned.size() > most) unpinned.resize(most);
    std::vector<ShelfItem> out;
    for (const ShelfItem& item : items)
        if (item.pinned || std::find(unpinned.begin(), unpinned.end(), &item) != unpinned.end()) out.push_back(item);
    return out;
}

std::vector<ShelfItem> removing(std::string_view path, const std::vector<ShelfItem>& items) {
    const std::string s = standard(path);
    std::vector<ShelfItem> out;
    for (const ShelfItem& item : items)
        if (item.path != s) out.push_back(item);
    return out;
}

std::vector<ShelfItem> cleared(const std::vector<ShelfItem>& items) {
    std::vector<ShelfItem> out;
    for (const ShelfItem& item : items)
        if (item.pinned) out.push_back(item);
    return out;
}

// The added time stays as it was, and a path that isn't listed changes nothing.
std::vector<ShelfItem> pinning(std::string_view path, bool pinned, std::vector<ShelfItem> items) {
    const std::string s = standard(path);
    for (ShelfItem& item : items)
        if (item.path == s) item.pinned = pinned;
    return items;
}

std::string shellQuoted(std::string_view text) {
    static constexpr std::string_view safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,@%";
    // Empty text needs quotes or the argument would vanish from the command. A leading "=" is
    // quoted because zsh expands `=name` to a command's path.
    const bool plain = !text.empty() && text.front() != '=' &&
                       std::all_of(text.begin(), text.end(), [](char c) { return safe.find(c) != std::string_view::npos; });
    if (plain) return std::string(text);
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// A taken "photo.png" leads to "photo 2.png", then "photo 3.png", up to 999, and after that to a
// random name. The answer holds just for the moment of the check, which is why `place` doesn't
// rely on it alone.
fs::path freeURL(const fs::path& file, const Exists& taken) {
    if (!taken(file.string())) return file;
    const auto [base, extension] = splitExtension(file.filename().string());
    const std::string tail = extension.empty() ? std::string() : "." + extension;
    const fs::path folder = file.parent_path();
    for (int n = 2; n <= 999; ++n) {
        fs::path candidate = folder / (base + " " + std::to_string(n) + tail);
        if (!taken(candidate.string())) return candidate;
    }
    return folder / (Random::uuid() + tail);
}

bool isImageIn(std::string_view globs2, std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::string name = fs::path(path).filename().string();
    const std::string extension = splitExtension(name).second;
    if (extension.empty()) return false;
    const std::string lower = lowered(extension);
    // Lines "WEIGHT:TYPE:GLOB[:FLAGS]", heaviest first: the first "*.EXT" glob that names
    // this extension gives its type. Globs match without case unless flagged "cs".
    std::size_t start = 0;
    while (start < globs2.size()) {
        std::size_t end = globs2.find('\n', start);
        if (end == std::string_view::npos) end = globs2.size();
        std::string_view line = globs2.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos) continue;
        const std::string_view type = line.substr(a + 1, b - a - 1);
        std::string_view glob = line.substr(b + 1);
        std::string_view flags;
        if (std::size_t c = glob.find(':'); c != std::string_view::npos) {
            flags = glob.substr(c + 1);
            glob = glob.substr(0, c);
        }
        // Skips literal names and other globs without the "*." start, as well as a bare "*.".
        if (glob.size() < 3 || glob.substr(0, 2) != "*.") continue;
        const std::string_view globExtension = glob.substr(2);
        // Further wildcards mean the rest is no plain extension that could be compared as text.
        if (globExtension.find_first_of("*?[") != std::string_view::npos) continue;
        const bool caseSensitive = flags.find("cs") != std::string_view::npos;
        if (caseSensitive ? globExtension != extension : lowered(globExtension) != lower) continue;
        // The first matching line decides even when its type is no image; later lines for the same
        // extension are not consulted.
        return type.substr(0, 6) == "image/";
    }
    return false;
}

bool isImage(std::string_view path) { return isImageIn(systemGlobs(), path); }

// Gives the name the file ended up with, or none. `made` must lie on the same file system as
// `wanted`, since neither a rename nor a hard link crosses from one to another.
std::optional<fs::path> place(const fs::path& made, const fs::path& wanted) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Looked up anew in each round: if another process takes the name between this check and
        // the rename, the rename fails with EEXIST instead of replacing that file, and the next
        // round finds another name.
        const fs::path target = freeURL(wanted, [](const std::string& p) { return Files::exists(p); });
        if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system without the exclusive rename: a hard link fails the same way on a
        // name that is taken.
        if (::link(made.c_str(), target.c_str()) == 0) {
            ::unlink(made.c_str());
            return target;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

fs::path workFolder(const fs::path& folder) {
    // `mkdtemp` writes the real name over the X's in this string, so it must be writable and is
    // afterwards the path to return. An empty path means the folder could not be made.
    std::string pattern = (folder / ".shelf-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

ActionResult compress(const std::vector<std::string>& given, const Archiver& archiver) {
    if (given.empty()) return ActionResult::failure(ActionError::nothing());
    // A folder given with a trailing separator is still that folder inside its parent.
    std::vector<std::string> paths = given;
    for (std::string& p : paths)
        while (p.size() > 1 && p.back() == '/') p.pop_back();
    // One shared parent is required because the command changes into it and hands the archiver
    // bare file names.
    const fs::path folder = fs::path(paths.front()).parent_path();
    for (const std::string& p : paths)
        if (fs::path(p).parent_path() != folder) return ActionResult::failure(ActionError::differentFolders());
    // "report.txt" leads to "report.zip", several files to "Archive.zip"; `place` adds a number
    // when the name is taken.
    const std::string name = paths.size() == 1 ? splitExtension(fs::path(paths.front()).filename().string()).first : "Archive";
    const fs::path wanted = folder / (name + ".zip");

    const fs::path work = workFolder(folder);
    if (work.empty()) return ActionResult::failure(ActionError::failed("cannot write"));
    const fs::path built = work / "archive.zip";
    // Changing folder first keeps the parent's path out of the names passed on, and `&&` stops the
    // archiver from running elsewhere if that fails. The `--` lets a file name begin with a dash
    // without being read as an option.
    std::string command = "cd " + shellQuoted(folder.string()) + " && " + shellQuoted(archiver.program) +
                          " -r -q -y " + shellQuoted(built.string()) + " --";
    for (const std::string& p : paths) command += " " + shellQuoted(fs::path(p).filename().string());
    const Bounded::Result run = Bounded::run(archiver.shell, {"-c", command}, archiver.timeoutSeconds);

    std::optional<fs::path> placed;
    if (run.status == 0 && Files::exists(built)) placed = place(built, wanted);
    std::error_code ignored;
    // Takes a partly built archive with it; one that was placed has already left this folder.
    fs::remove_all(work, ignored);
    if (placed) return ActionResult::made(*placed);
    if (run.timedOut) return ActionResult::failure(ActionError::failed("timeout"));
    if (run.status == 0 && Files::exists(built)) return ActionResult::failure(ActionError::failed("cannot write"));
    // Error output can hold any bytes, so it is made valid UTF-8 before it becomes a message.
    return ActionResult::failure(ActionError::failed(trimmed(validUtf8(run.errors))));
}

fs::path screenshotFolder() {
    if (std::optional<fs::path> pictures = UserDirs::folder("PICTURES")) {
        const fs::path screenshots = *pictures / "Screenshots";
        struct stat st {};
        // `stat` follows links, so a link to a folder is accepted too.
        if (::stat(screenshots.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return screenshots;
        return *pictures;
    }
    return Paths::home() / "Desktop";
}

// The prefixes are compared byte for byte: "Screenshot 1.png" passes, "screenshot 1.png" does not.
bool isScreenshotName(std::string_view name) {
    for (std::string_view prefix : {std::string_view("Screenshot"), std::string_view("Снимок экрана"),
                                    std::string_view("צילום מסך")})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::vector<std::string> recentScreenshotsAmong(const std::vector<FolderEntry>& entries, Date now, int limit) {
    std::vector<std::string> out;
    if (limit <= 0) return out;
    std::vector<const FolderEntry*> kept;
    for (const FolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.' || !entry.regular || !isImage(entry.name)) continue;
        const double age = Clock::secondsBetween(entry.created, now);
        // Accepts files less than a day old, and those stamped up to a minute ahead of `now`: an
        // age of -30 passes, 86400 does not.
        if (age < 86400 && age >= -60) kept.push_back(&entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const FolderEntry* a, const FolderEntry* b) { return a->created > b->created; });
    // The name is tested here, after sorting, so other images don't use up the limit and the
    // newest screenshots win.
    for (const FolderEntry* entry : kept) {
        if (out.size() >= static_cast<std::size_t>(limit)) break;
        if (isScreenshotName(entry->name)) out.push_back(entry->name);
    }
    return out;
}

std::vector<fs::path> recentScreenshots(const fs::path& folder, Date now, int limit) {
    std::vector<fs::path> out;
    if (limit <= 0) return out;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return out;
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // These tests need just the name and spare a `statx` call for entries that
        // `recentScreenshotsAmong` would drop anyway.
        if (name.empty() || name[0] == '.' || !isImage(name)) continue;
        struct statx sx {};
        // A link is examined itself rather than its target, so it counts as not regular and is
        // dropped later. An entry that has vanished since the listing is skipped.
        if (::statx(::dirfd(listing), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx) != 0 ||
            !(sx.stx_mask & STATX_TYPE))
            continue;
        // Not every file system records a creation time; the last modification stands in for it.
        const statx_timestamp stamp = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        const Date created = Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                                             std::chrono::nanoseconds(stamp.tv_nsec)));
        entries.push_back({name, created, S_ISREG(sx.stx_mode)});
    }
    ::closedir(listing);
    for (const std::string& name : recentScreenshotsAmong(entries, now, limit)) out.push_back(folder / name);
    return out;
}

}  // namespace Shelf
