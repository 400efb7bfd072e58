/*
 * Checks a list of file paths with an added time and a pin, and the actions offered on those
 * files. The list calls take a list and return a new one, so most of those tests need no disk;
 * saving and loading go through a JSON file. The remaining tests cover shell quoting, free file
 * names, image detection, placing, zipping and finding recent screenshots. They work in temporary
 * folders, and small shell scripts stand in for the archiver where it must fail, hang or race.
 */
#include "VantorCore/Companion/Shelf.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace shelfTest {
namespace {

namespace fs = std::filesystem;

// The base is 2023-11-14T22:13:20Z, the time that appears in the saved file further down.
Date at(double seconds) { return Clock::fromSecondsSince1970(1700000000 + seconds); }

std::vector<std::string> pathsOf(const std::vector<ShelfItem>& items) {
    std::vector<std::string> out;
    for (const ShelfItem& item : items) out.push_back(item.path);
    return out;
}

// The upper bound is left out: numbered(6, 30) gives the 24 paths /f/6 to /f/29.
std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back("/f/" + std::to_string(i));
    return out;
}

// Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file
// closed when the statement ends.
void touch(const fs::path& file, const std::string& bytes = "x") { std::ofstream(file) << bytes; }

// Directory order is unspecified, hence the sort. Hidden names are listed too, so leftovers
// starting with a dot would show up.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive the change.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is unset again, not left behind as an empty one.
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // The pointer is kept without copying the text, so the name has to outlive this object; a
    // string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ShelfList, AddingTrimsTheUnpinnedToTheNewestAndKeepsEveryPinnedOne) {
    // Thirty in one call: the first six carry the oldest times and go.
    std::vector<ShelfItem> thirty = Shelf::adding(numbered(0, 30), {}, at(0));
    // The limit is 24 unpinned entries, so 30 - 24 = 6 go.
    EXPECT_EQ(pathsOf(thirty), numbered(6, 30));
    // Paths of one call are spaced a millisecond apart in their given order, which is what makes
    // the first ones the oldest.
    EXPECT_EQ(thirty.front().added, at(0) + std::chrono::milliseconds(6));

    // Five pinned and 24 unpinned, one more: the oldest unpinned goes, the pinned stay.
    std::vector<ShelfItem> items;
    // These are older than the unpinned ones below, so trimming by age alone would take them
    // first.
    for (int i = 0; i < 5; ++i) items.push_back({"/pinned/" + std::to_string(i), at(-100 - i), true});
    for (int i = 0; i < 24; ++i) items.push_back({"/f/" + std::to_string(i), at(i), false});
    std::vector<ShelfItem> more = Shelf::adding({"/new"}, items, at(100));
    // 25 unpinned are cut to 24, and the 5 pinned come on top: 29.
    ASSERT_EQ(more.size(), 29u);
    EXPECT_EQ(std::count_if(more.begin(), more.end(), [](const ShelfItem& i) { return i.pinned; }), 5);
    EXPECT_EQ(std::count_if(more.begin(), more.end(), [](const ShelfItem& i) { return i.path == "/f/0"; }), 0);
    EXPECT_EQ(more.back().path, "/new");

    // An empty call trims too, and so does one whose only path is the root.
    std::vector<ShelfItem> unpinned30;
    for (int i = 0; i < 30; ++i) unpinned30.push_back({"/f/" + std::to_string(i), at(i), false});
    EXPECT_EQ(pathsOf(Shelf::adding({}, unpinned30, at(100))), numbered(6, 30));
    // The three texts all reduce to "/", which is not put on the list.
    EXPECT_EQ(pathsOf(Shelf::adding({"/", "/a/..", "/.."}, unpinned30, at(100))), numbered(6, 30));
}

TEST(ShelfList, ReAddingMovesAnEntryToTheEndAndKeepsItsPin) {
    std::vector<ShelfItem> items = {{"/a", at(0), true}, {"/b", at(1), false}};
    // "/a/./" reduces to "/a" and so meets the existing entry; it gets the new time but keeps the
    // old pin.
    std::vector<ShelfItem> after = Shelf::adding({"/a/./"}, items, at(10));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], (ShelfItem{"/b", at(1), false}));
    EXPECT_EQ(after[1], (ShelfItem{"/a", at(10), true}));

    // Unpinning one of 24 unpinned makes 25 (no trimming) until the next adding.
    std::vector<ShelfItem> full;
    for (int i = 0; i < 24; ++i) full.push_back({"/f/" + std::to_string(i), at(i), false});
    // Older than the other 24, so once unpinned it is the first to be trimmed.
    full.push_back({"/p", at(-1), true});
    std::vector<ShelfItem> unpinned = Shelf::pinning("/p", false, full);
    EXPECT_EQ(unpinned.size(), 25u);
    std::vector<ShelfItem> trimmed = Shelf::adding({}, unpinned, at(50));
    EXPECT_EQ(trimmed.size(), 24u);
    const std::vector<std::string> kept = pathsOf(trimmed);
    EXPECT_EQ(kept.back(), "/f/23");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "/p"), 0);
}

TEST(ShelfList, PathsAreStandardizedAndFoundByAnyTextOfTheSameForm) {
    // A trailing slash goes, except for the root itself, and ".." at the root stays there.
    struct Case {
        std::string given;
        std::string standard;
    } cases[] = {
        {"/a/b/../c", "/a/c"},  {"/a/./b/", "/a/b"}, {"/a//b", "/a/b"},
        {"//a", "/a"},          {"/..", "/"},        {"/a/b/..", "/a"},
        {"/a/b/.", "/a/b"},     {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shelf::standard(c.given), c.standard) << c.given;
    // A relative path is completed with the current folder.
    EXPECT_EQ(Shelf::standard("rel/x/.."), (fs::current_path() / "rel").string());

    std::vector<ShelfItem> items = Shelf::adding({"/home/u/docs/../report.pdf"}, {}, at(0));
    ASSERT_EQ(pathsOf(items), std::vector<std::string>{"/home/u/report.pdf"});
    EXPECT_EQ(items[0].name(), "report.pdf");
    std::vector<ShelfItem> pinned = Shelf::pinning("/home/u/./report.pdf/", true, items);
    EXPECT_TRUE(pinned[0].pinned);
    // Pinning a path that is not on the list adds nothing and changes nothing.
    EXPECT_EQ(Shelf::pinning("/elsewhere", true, items), items);
    EXPECT_TRUE(Shelf::removing("/home//u/x/../report.pdf", pinned).empty());
}

TEST(ShelfList, ComposedAndDecomposedNamesAreTwoEntries) {
    // ext4 keeps "é" (U+00E9) and "e" + U+0301 as two files side by side.
    const std::string composed = "/d/caf\xC3\xA9";
    const std::string decomposed = "/d/cafe\xCC\x81";
    std::vector<ShelfItem> items = Shelf::adding({composed, decomposed}, {}, at(0));
    EXPECT_EQ(pathsOf(items), (std::vector<std::string>{composed, decomposed}));
    EXPECT_EQ(pathsOf(Shelf::removing(composed, items)), std::vector<std::string>{decomposed});
    // Entries keep their stored order, so index 1 is the decomposed name and index 0 the composed
    // one.
    EXPECT_TRUE(Shelf::pinning(decomposed, true, items)[1].pinned);
    EXPECT_FALSE(Shelf::pinning(decomposed, true, items)[0].pinned);
}

TEST(ShelfList, ShownPutsPinnedFirstThenNewestAndLeavesOutWhatIsGone) {
    std::vector<ShelfItem> items = {
        {"/old", at(0), false}, {"/pinned-old", at(1), true}, {"/gone", at(5), false},
        {"/new", at(3), false}, {"/pinned-new", at(2), true},
    };
    int asked = 0;
    std::vector<ShelfItem> shown = Shelf::shown(items, [&](const std::string& p) {
        ++asked;
        return p != "/gone";
    });
    // The check for existence runs once for an entry, pinned ones included.
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(pathsOf(shown), (std::vector<std::string>{"/pinned-new", "/pinned-old", "/new", "/old"}));
    // Clearing keeps the pinned entries in stored order, while shown sorts them newest first.
    EXPECT_EQ(pathsOf(Shelf::cleared(items)), (std::vector<std::string>{"/pinned-old", "/pinned-new"}));
    EXPECT_TRUE(Shelf::cleared(Shelf::removing("/pinned-old", Shelf::removing("/pinned-new", items))).empty());
}

TEST(ShelfFile, SavesCompactSortedWholeSecondsAt0600AndLoadsItBack) {
    TestFolder folder;
    const fs::path file = folder / "data/notch-shelf.json";
    fs::create_directories(file.parent_path());
    // The file exists beforehand with wider rights, so the test sees that saving narrows them to
    // 0600 and does not merely create a new file that way.
    touch(file, "[]");
    ::chmod(file.c_str(), 0644);

    // Two paths of one call differ by a millisecond: shown newest first before the save,
    // in stored order after it, since the file keeps whole seconds.
    const std::vector<ShelfItem> items = Shelf::adding({"/a", "/b"}, {}, at(0.25));
    EXPECT_EQ(pathsOf(Shelf::shown(items, [](const std::string&) { return true; })),
              (std::vector<std::string>{"/b", "/a"}));
    Shelf::save(items, file);
    // Keys come in alphabetical order, there is no white space, and slashes are escaped as \/.
    EXPECT_EQ(Files::read(file).value_or(""),
              R"([{"added":"2023-11-14T22:13:20Z","path":"\/a","pinned":false},)"
              R"({"added":"2023-11-14T22:13:20Z","path":"\/b","pinned":false}])");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask includes the set-id and sticky bits, so these must be clear as well.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::vector<ShelfItem> loaded = Shelf::load(file);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].added, at(0));
    // With equal times the sort has to keep stored order, or the two could swap after a reload.
    EXPECT_EQ(pathsOf(Shelf::shown(loaded, [](const std::string&) { return true; })),
              (std::vector<std::string>{"/a", "/b"}));

    // No file, another form or one object without a key: an empty shelf, no partial list.
    for (const char* text : {R"([{"added":"2023-11-14T22:13:20Z","path":"/a","pinned":false},)"
                             R"({"added":"2023-11-14T22:13:20Z","path":"/b"}])",
                             R"([{"added":"yesterday","path":"/a","pinned":false}])", "{", "{}"}) {
        // Each text replaces the previous one, so a file that failed to load does not affect the
        // next case.
        touch(file, text);
        EXPECT_TRUE(Shelf::load(file).empty()) << text;
    }
    EXPECT_TRUE(Shelf::load(folder / "missing.json").empty());
    EXPECT_EQ(Shelf::url().filename(), "notch-shelf.json");
}

TEST(ShelfUtilities, ShellQuotingGivesOneWordForEveryText) {
    // Text made of plain path characters passes unquoted. An empty text still needs '' or the word
    // would vanish from the command line. A "=" is quoted at the start but not inside a word. Two
    // quotes become five pieces: '' \' '' \' ''.
    struct Case {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"/Users/me/a_b-c.d+e:f,g@h%i=j", "/Users/me/a_b-c.d+e:f,g@h%i=j"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},
        {"=ls", "'=ls'"},  // zsh would put the path of ls in its place
        {"a=b", "a=b"},
        {"~x", "'~x'"},
        {"''", "''\\'''\\'''"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shelf::shellQuoted(c.text), c.quoted) << c.text;
}

TEST(ShelfUtilities, FreeNamesNumberBeforeTheLastExtension) {
    // Numbers start at 2, and since "report 2.pdf" is taken as well, the first free name is
    // "report 3.pdf". A leading dot does not begin an extension, so ".hidden" gets its number at
    // the end.
    const std::set<std::string> taken = {"/d/report.pdf", "/d/report 2.pdf", "/d/Photos", "/d/a.tar.gz", "/d/.hidden"};
    const auto isTaken = [&](const std::string& p) { return taken.count(p) > 0; };
    struct Case {
        std::string wanted;
        std::string free;
    } cases[] = {
        {"/d/report.pdf", "/d/report 3.pdf"}, {"/d/Photos", "/d/Photos 2"}, {"/d/a.tar.gz", "/d/a.tar 2.gz"},
        {"/d/.hidden", "/d/.hidden 2"},       {"/d/new.txt", "/d/new.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shelf::freeURL(c.wanted, isTaken), c.free) << c.wanted;

    // If the check calls every name taken, counting has to stop at some point; a UUID then serves
    // as the name.
    const fs::path uuid = Shelf::freeURL("/d/x.zip", [](const std::string&) { return true; });
    EXPECT_EQ(uuid.parent_path(), "/d");
    // A UUID in text form has 36 characters, and ".zip" adds 4.
    EXPECT_EQ(uuid.filename().string().size(), 36u + 4u);
    EXPECT_EQ(uuid.extension(), ".zip");
}

TEST(ShelfUtilities, ImagesAreToldByTheirExtensionInTheMimeDatabase) {
    // Letter case and a trailing slash do not matter. A name that is nothing but a leading dot and
    // letters, like ".png", has no extension and is no image.
    struct Case {
        const char* path;
        bool image;
    } cases[] = {
        {"/d/a.png", true},  {"/d/B.JPG", true},     {"/d/c.jpeg", true}, {"/d/d.webp", true}, {"/d/e.gif", true},
        {"/d/a.txt", false}, {"/d/noext", false},    {"/d/.png", false},  {"/d/a.png/", true}, {"/d/a.pdf", false},
        {"/d/a.zip", false}, {"/d/a.tar.gz", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Shelf::isImage(c.path), c.image) << c.path;

    // The heaviest glob decides; a "cs" glob matches its own case only.
    const std::string globs = "# comment\n80:text/plain:*.pic\n50:image/x-pict:*.pic\n50:image/x-thing:*.Thg:cs\n"
                              "50:image/x-star:*.st*\n40:image/x-any:*.ANY\n";
    // Weight 80 for text/plain beats weight 50 for the image type on the same pattern.
    EXPECT_FALSE(Shelf::isImageIn(globs, "a.pic"));
    EXPECT_TRUE(Shelf::isImageIn(globs, "a.Thg"));
    EXPECT_FALSE(Shelf::isImageIn(globs, "a.thg"));
    // "*.st*" would match as a glob, but a pattern with a second wildcard is not taken as an
    // extension.
    EXPECT_FALSE(Shelf::isImageIn(globs, "a.star"));
    // Without the "cs" flag the pattern's capitals match small letters too.
    EXPECT_TRUE(Shelf::isImageIn(globs, "a.any"));
}

TEST(ShelfUtilities, PlacingNeverReplacesAFile) {
    TestFolder folder;
    touch(folder / "made", "new");
    touch(folder / "x.zip", "theirs");
    touch(folder / "x 2.zip", "theirs too");
    // Both "x.zip" and "x 2.zip" exist, so the file lands under number 3.
    std::optional<fs::path> placed = Shelf::place(folder / "made", folder / "x.zip");
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, folder / "x 3.zip");
    EXPECT_EQ(Files::read(folder / "x 3.zip"), "new");
    EXPECT_EQ(Files::read(folder / "x.zip"), "theirs");
    EXPECT_EQ(Files::read(folder / "x 2.zip"), "theirs too");
    // The first call moved the file and did not copy it, so the source is gone and the result is
    // empty.
    EXPECT_FALSE(Shelf::place(folder / "made", folder / "y.zip"));  // nothing left to move

    // Many placing at once under one name: each file gets a name of its own.
    constexpr int writers = 16;
    // Each file holds its own number, which lets the check below tell whether a reported name
    // really has that writer's bytes.
    for (int i = 0; i < writers; ++i) touch(folder / ("made-" + std::to_string(i)), std::to_string(i));
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own slot, so no lock is needed and the
    // vector does not reallocate under them.
    std::vector<std::optional<fs::path>> placedAt(writers);
    for (int i = 0; i < writers; ++i)
        threads.emplace_back([&, i] { placedAt[i] = Shelf::place(folder / ("made-" + std::to_string(i)), folder / "same.pdf"); });
    // The threads refer to local variables, and the results may be read only once they have
    // finished.
    for (std::thread& t : threads) t.join();
    std::set<fs::path> distinct;
    for (int i = 0; i < writers; ++i) {
        ASSERT_TRUE(placedAt[i]) << i;
        distinct.insert(*placedAt[i]);
        EXPECT_EQ(Files::read(*placedAt[i]), std::to_string(i));
    }
    // Two writers ending up with one name would shrink the set below 16.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(writers));
}

// The entries of a zip archive: name to link target ("" for what is no link).
std::map<std::string, std::string> zipEntries(const fs::path& zip) {
    std::map<std::string, std::string> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, zip.c_str(), 10240) != ARCHIVE_OK) {
        archive_read_free(a);
        // ASSERT macros need a void function, so the failure is recorded here and an empty map
        // returned.
        ADD_FAILURE() << "cannot open " << zip;
        return out;
    }
    // The archive owns this entry and reuses it for the next header, so names and targets are
    // copied into the map at once.
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        const char* link = archive_entry_filetype(entry) == AE_IFLNK ? archive_entry_symlink(entry) : nullptr;
        out[archive_entry_pathname(entry)] = link ? link : "";
        archive_read_data_skip(a);
    }
    archive_read_free(a);
    return out;
}

TEST(ShelfCompress, ZipsItemsOfOneFolderUnderTheirOwnNames) {
    TestFolder folder;
    fs::create_directories(folder / "Photos/inner");
    touch(folder / "Photos/inner/p.jpg");
    // Without care an archiver would take this name for an option.
    touch(folder / "-x");
    // The quote would end a shell word early if the name were passed without escaping.
    touch(folder / "it's");
    touch(folder / "report.final.pdf");
    // The archive must hold the link itself, not the contents of its target.
    fs::create_symlink("/etc/hostname", folder / "link");

    Shelf::ActionResult photos = Shelf::compress({(folder / "Photos").string()});
    ASSERT_TRUE(photos.ok()) << photos.error->text;
    EXPECT_EQ(photos.file, folder / "Photos.zip");
    EXPECT_EQ(zipEntries(photos.file).count("Photos/inner/p.jpg"), 1u);
    // The trailing slash must not lead to an empty name. "Photos.zip" exists by now, so the number
    // 2 is added.
    Shelf::ActionResult again = Shelf::compress({(folder / "Photos/").string()});
    EXPECT_EQ(again.file, folder / "Photos 2.zip");
    EXPECT_EQ(zipEntries(again.file).count("Photos/inner/p.jpg"), 1u);
    // A single file gives its name without the last extension.
    EXPECT_EQ(Shelf::compress({(folder / "report.final.pdf").string()}).file, folder / "report.final.zip");

    Shelf::ActionResult three = Shelf::compress({(folder / "-x").string(), (folder / "it's").string(), (folder / "link").string()});
    ASSERT_TRUE(three.ok()) << three.error->text;
    // Several items have no common name, so the fixed "Archive" is used.
    EXPECT_EQ(three.file, folder / "Archive.zip");
    const std::map<std::string, std::string> expected = {{"-x", ""}, {"it's", ""}, {"link", "/etc/hostname"}};
    EXPECT_EQ(zipEntries(three.file), expected);
    // Nothing else was left behind: no work folder, no temporary file of the archiver.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"-x", "Archive.zip", "Photos", "Photos 2.zip", "Photos.zip",
                                                                 "it's", "link", "report.final.pdf", "report.final.zip"}));
}

TEST(ShelfCompress, RefusesNothingAndItemsOfSeveralFolders) {
    TestFolder folder;
    fs::create_directories(folder / "a");
    touch(folder / "a/1");
    touch(folder / "2");
    // The archiver path does not exist. Starting it would give another error than the one
    // expected, so the check for different folders has to come first.
    Shelf::Archiver never{"/bin/sh", (folder / "no-archiver").string(), 600};
    EXPECT_EQ(Shelf::compress({}).error, Shelf::ActionError::nothing());
    EXPECT_EQ(Shelf::compress({(folder / "a/1").string(), (folder / "2").string()}, never).error,
              Shelf::ActionError::differentFolders());
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"2", "a"}));
}

// An archiver in a script of the test's own.
Shelf::Archiver scripted(const TestFolder& folder, const std::string& body, double timeout = 600) {
    // The script lies beside the "items" folder and not in it, so the listings of that folder stay
    // free of it. A later call overwrites it.
    const fs::path script = folder / "archiver";
    touch(script, "#!/bin/sh\n" + body);
    ::chmod(script.c_str(), 0755);
    return {"/bin/sh", script.string(), timeout};
}

TEST(ShelfCompress, AFailedOrHungArchiverLeavesNoFileAndTouchesNoOtherArchive) {
    TestFolder folder;
    fs::create_directories(folder / "items");
    touch(folder / "items/a");
    touch(folder / "items/a.zip", "someone else's");
    const std::string item = (folder / "items/a").string();

    // Its error output, trimmed; the archive of the same name stays as it was.
    Shelf::ActionResult failed = Shelf::compress({item}, scripted(folder, "echo partial > \"$4\"\nprintf '  zip error: \\377 broken\\n\\n' >&2\nexit 12\n"));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(*failed.error, Shelf::ActionError::failed("zip error: \xEF\xBF\xBD broken"));
    EXPECT_EQ(Files::read(folder / "items/a.zip"), "someone else's");

    // At the time limit: "timeout", the partial archive gone.
    Shelf::ActionResult hung = Shelf::compress({item}, scripted(folder, "echo partial > \"$4\"\nexec sleep 60\n", 0.5));
    ASSERT_TRUE(hung.error);
    EXPECT_EQ(*hung.error, Shelf::ActionError::failed("timeout"));
    EXPECT_EQ(namesIn(folder / "items"), (std::vector<std::string>{"a", "a.zip"}));

    // A name taken while the archiver runs is not overwritten: the archive takes the next.
    fs::remove(folder / "items/a.zip");
    // "a.zip" without a folder lands beside the item, so the archiver must run in the item's own
    // folder.
    Shelf::ActionResult raced = Shelf::compress({item}, scripted(folder, "echo theirs > a.zip\necho ours > \"$4\"\n"));
    ASSERT_TRUE(raced.ok()) << raced.error->text;
    EXPECT_EQ(raced.file, folder / "items/a 2.zip");
    EXPECT_EQ(Files::read(folder / "items/a.zip"), "theirs\n");
    EXPECT_EQ(Files::read(folder / "items/a 2.zip"), "ours\n");

    // Exit status 0 without an archive, and a shell that cannot start.
    EXPECT_EQ(Shelf::compress({item}, scripted(folder, "echo nothing made >&2\n")).error, Shelf::ActionError::failed("nothing made"));
    // The shell itself is missing here, so there is no output to show and the message names its
    // path instead.
    Shelf::Archiver noShell{(folder / "no-shell").string(), "/usr/bin/zip", 600};
    EXPECT_EQ(Shelf::compress({item}, noShell).error, Shelf::ActionError::failed("cannot start " + noShell.shell));
    // "a 2.zip" comes from the race above; the last two calls added nothing.
    EXPECT_EQ(namesIn(folder / "items"), (std::vector<std::string>{"a", "a 2.zip", "a.zip"}));
}

TEST(ShelfScreenshots, TakesTheNewestMarkedImagesOfTheLastDay) {
    const Date now = at(0);
    using E = Shelf::FolderEntry;
    // The third field false marks what is no regular file. Accepted times run from 24 hours back
    // to a little ahead of now: 30 seconds ahead passes, 2 minutes ahead does not. The name must
    // also carry a screenshot marker in one of several languages, have an image extension and not
    // start with a dot.
    const std::vector<E> entries = {
        {"Screenshot 23h.png", now - std::chrono::hours(23), true},
        {"Screenshot 25h.png", now - std::chrono::hours(25), true},
        {"Screenshot ahead 30s.png", now + std::chrono::seconds(30), true},
        {"Screenshot ahead 2min.png", now + std::chrono::minutes(2), true},
        {"Photo.png", now - std::chrono::seconds(1), true},
        {"Снимок экрана 1.png", now - std::chrono::seconds(10), true},
        {"צילום מסך 2.jpg", now - std::chrono::seconds(20), true},
        {"Screenshot equal a.png", now - std::chrono::seconds(40), true},
        {"Screenshot equal b.png", now - std::chrono::seconds(40), true},
        {"Screenshot notes.txt", now, true},
        {"Screenshot folder.png", now, false},
        {".Screenshot hidden.png", now, true},
    };
    // Newest first; the two with equal times keep the order in which they were given.
    const std::vector<std::string> all = {"Screenshot ahead 30s.png", "Снимок экрана 1.png", "צילום מסך 2.jpg",
                                          "Screenshot equal a.png", "Screenshot equal b.png", "Screenshot 23h.png"};
    EXPECT_EQ(Shelf::recentScreenshotsAmong(entries, now, 10), all);
    // The limit cuts the sorted list, so the three newest remain and not the first three given.
    EXPECT_EQ(Shelf::recentScreenshotsAmong(entries, now, 3), std::vector<std::string>(all.begin(), all.begin() + 3));
    EXPECT_TRUE(Shelf::recentScreenshotsAmong(entries, now, 0).empty());
    // A negative limit counts as none and must not reach the slicing as a huge unsigned number.
    EXPECT_TRUE(Shelf::recentScreenshotsAmong(entries, now, -1).empty());
}

TEST(ShelfScreenshots, ListsTheFolderByBirthTime) {
    TestFolder folder;
    for (const char* name : {"Screenshot 1.png", "Снимок экрана 2.png", "Photo.png", "Screenshot notes.txt",
                             ".Screenshot hidden.png"})
        touch(folder / name);
    // Right name and right extension, but a folder; the link on the next line points to a real
    // match, and neither may be listed.
    fs::create_directories(folder / "Screenshot folder.png");
    fs::create_symlink(folder / "Screenshot 1.png", folder / "Screenshot link.png");
    // Compared as sets, because files made this quickly can share a birth time and their order is
    // then open.
    const auto names = [](const std::vector<fs::path>& found) {
        std::set<std::string> out;
        for (const fs::path& p : found) out.insert(p.filename().string());
        return out;
    };
    const Date now = Clock::now();
    const std::set<std::string> both = {"Screenshot 1.png", "Снимок экрана 2.png"};
    EXPECT_EQ(names(Shelf::recentScreenshots(folder.path(), now, 10)), both);
    // Just the count is checked, for the same reason: either file may be the newest.
    EXPECT_EQ(Shelf::recentScreenshots(folder.path(), now, 1).size(), 1u);
    // Born now: recent a day later less a second, no longer a day and a second later.
    EXPECT_EQ(names(Shelf::recentScreenshots(folder.path(), now + std::chrono::hours(24) - std::chrono::seconds(2), 10)), both);
    EXPECT_TRUE(Shelf::recentScreenshots(folder.path(), now + std::chrono::hours(24) + std::chrono::seconds(1), 10).empty());
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(Shelf::recentScreenshots(folder / "missing", now, 10).empty());
}

TEST(ShelfScreenshots, TheFolderIsPicturesScreenshotsElsePicturesElseDesktop) {
    TestFolder home;
    // Declared after the folder, so the variables are restored before the folder is destroyed.
    ScopedVariable homeVariable("HOME", home.path().string());
    // Keeps the settings of the account that runs the tests out of the result.
    ScopedVariable config("XDG_CONFIG_HOME", (home / ".config").string());
    // The Desktop folder was not created: the last choice is returned as a path whether it exists
    // or not.
    EXPECT_EQ(Shelf::screenshotFolder(), home / "Desktop");
    fs::create_directories(home / ".config");
    // $HOME in the value has to be replaced by the variable set above. The folder named here does
    // not exist yet and is still the answer.
    touch(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(Shelf::screenshotFolder(), home / "Bilder");
    // Once it exists, the Screenshots subfolder wins over the pictures folder that holds it.
    fs::create_directories(home / "Bilder/Screenshots");
    EXPECT_EQ(Shelf::screenshotFolder(), home / "Bilder/Screenshots");
}

}  // namespace
}  // namespace shelfTest
