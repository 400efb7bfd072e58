#pragma once
// The notch app's shelf: files and folders put aside with the time they were put there
// and a pinned flag, kept in one JSON file of the data directory. The list operations are
// pure; only load and save touch the disk. Beside them, the actions run on shelf entries
// (a zip archive of items of one folder, recent screenshots) and their small utilities.
// Making a PDF and resizing images need an image library: ShelfImages holds them.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ShelfItem {
    std::string path;  // standardized absolute path (Shelf::standard)
    Date added{};
    bool pinned = false;

    const std::string& id() const { return path; }
    std::filesystem::path url() const { return std::filesystem::path(path); }
    // The last path component: the file or folder name.
    std::string name() const;

    friend bool operator==(const ShelfItem&, const ShelfItem&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("added", self.added)("path", self.path)("pinned", self.pinned);
    }
};

namespace Shelf {

namespace fs = std::filesystem;

// Unpinned entries that adding keeps (the newest).
inline constexpr std::size_t most = 24;

// "notch-shelf.json" in the data directory.
fs::path url();

// The list in `file`; empty when it is missing, unreadable or does not decode whole.
std::vector<ShelfItem> load(const fs::path& file);
// Replaces `file` atomically with the list and leaves it at mode 0600 (its temporary
// file is made 0600 too). Failures are silent; the old file stays whole.
void save(const std::vector<ShelfItem>& items, const fs::path& file);

// Whether something exists at a path (or, for freeURL, whether a name is taken).
using Exists = std::function<bool(const std::string& path)>;

// The entries whose path `exists`, pinned first, then newest first; stable.
std::vector<ShelfItem> shown(const std::vector<ShelfItem>& items, const Exists& exists);
// Puts `paths` at the end of the list in their order, each at `now` + its position in
// milliseconds, keeping the pinned flag of an entry already there; a path that does not
// standardize to an absolute path other than "/" is skipped. Then trims the unpinned
// entries to the `most` newest. Paths compare byte for byte: on Linux a composed and a
// decomposed name are two files.
std::vector<ShelfItem> adding(const std::vector<std::string>& paths, std::vector<ShelfItem> items, Date now);
// Absolute (relative texts count from the working folder), without "." segments, empty
// segments or a trailing separator, ".." resolved lexically.
std::string standard(std::string_view path);
std::vector<ShelfItem> removing(std::string_view path, const std::vector<ShelfItem>& items);
std::vector<ShelfItem> cleared(const std::vector<ShelfItem>& items);
std::vector<ShelfItem> pinning(std::string_view path, bool pinned, std::vector<ShelfItem> items);

// Why an action made no file.
struct ActionError {
    enum class Kind { failed, nothing, differentFolders };
    Kind kind = Kind::nothing;
    // For failed: "cannot read", "cannot write", "timeout" or the archiver's error output.
    std::string text;

    static ActionError failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static ActionError nothing() { return {Kind::nothing, {}}; }
    static ActionError differentFolders() { return {Kind::differentFolders, {}}; }
    friend bool operator==(const ActionError&, const ActionError&) = default;
};

// An action's outcome: the one new file it made, or why it made none.
struct ActionResult {
    fs::path file;
    std::optional<ActionError> error;

    static ActionResult made(fs::path file) { return {std::move(file), std::nullopt}; }
    static ActionResult failure(ActionError error) { return {{}, std::move(error)}; }
    bool ok() const { return !error; }
};

// The text as one word for a POSIX shell: unchanged when it is made only of letters,
// digits and "/._-+:,@%" (and "=" anywhere but first, where zsh would expand it),
// else between apostrophes with each apostrophe written '\''.
std::string shellQuoted(std::string_view text);

// A name's base (before its last dot) and extension (after it; a leading dot starts none).
std::pair<std::string, std::string> splitExtension(const std::string& name);

// `file` when it is not taken, else "BASE N.EXT" beside it for the first free N of
// 2...999, else an upper-case UUID name with the same extension.
fs::path freeURL(const fs::path& file, const Exists& taken);

// Whether the extension of the path's last component is one the shared MIME database
// (/usr/share/mime/globs2) gives an image/* type. The file is not opened.
bool isImage(std::string_view path);
// The same against the text of a globs2 file.
bool isImageIn(std::string_view globs2, std::string_view path);

// Moves the finished file `made` to the free name for `wanted` without ever replacing
// anything (a name taken meanwhile makes it try the next free one). The name placed at;
// nothing when the move failed (`made` is then still there).
std::optional<fs::path> place(const fs::path& made, const fs::path& wanted);

// A new private folder (0700) hidden in `folder` where an action builds its file; empty
// path when it cannot be made.
fs::path workFolder(const fs::path& folder);

// The archiver: a shell and a zip program taking "-r -q -y ARCHIVE -- NAMES".
struct Archiver {
    std::string shell = "/bin/sh";
    std::string program = "/usr/bin/zip";
    double timeoutSeconds = 600;
};

// Packs `paths`, items of one folder, into "NAME.zip" (one item) or "Archive.zip" beside
// them, made free. The archive is built in a hidden folder of its own and only then moved
// to its name, so no other file is ever updated or removed.
ActionResult compress(const std::vector<std::string>& paths, const Archiver& archiver = {});

// Where screenshots go: $XDG_PICTURES_DIR/Screenshots when that folder exists, else the
// pictures folder, else ~/Desktop. Nothing is created.
fs::path screenshotFolder();

// The screenshots name prefixes mark, in the languages of the product.
bool isScreenshotName(std::string_view name);

// The newest (at most `limit`, a negative one taken as 0) regular, not hidden image files
// of `folder` named as screenshots, created less than 86,400 s before `now` and at most
// 60 s after it, newest first. Creation is the birth time, else the modification time.
std::vector<fs::path> recentScreenshots(const fs::path& folder, Date now, int limit);

// One listed entry of a folder, as recentScreenshots reads it.
struct FolderEntry {
    std::string name;
    Date created{};
    bool regular = false;
};
// The choice recentScreenshots makes among the entries of one listing, in listing order;
// the names of those taken, newest first.
std::vector<std::string> recentScreenshotsAmong(const std::vector<FolderEntry>& entries, Date now, int limit);

}  // namespace Shelf
