// The relocation core in-process: the refusal rules, the records file, the comparison of
// a folder with its copy, the users of a folder, the destination on a disk and agents'
// proposals.

#include "VantorCore/Relocation/Relocation.hpp"

#include "OwnMountNamespace.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace relocationCoreTest {
namespace {

namespace fs = std::filesystem;
using namespace Relocation;

// Parent folders are made first, so a test can name a nested path in one call. An existing file is
// truncated, which lets the records test replace a saved file with a damaged one.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The whole answer is compared, so a case fails on the wrong reason as well as on a wrong yes or
// no. An empty optional means the folder may move.
TEST(RelocationRefusal, NamesTheFirstRuleAFolderBreaks) {
    TestFolder folder;
    const std::string home = (folder / "home").string();
    for (const char* made : {"Downloads/stuff", "Library/Caches/pip", "Library/Caches/other", "Photos.photoslibrary/x",
                             "Tools.app/Contents", ".config/app", "snap/thing", "projects/big", ".cache/pip"}) {
        fs::create_directories(home + "/" + made);
    }
    fs::create_directory_symlink(home + "/projects", home + "/link");
    // The cases sit on the edges of the rules. `link` points at a real folder and is still
    // refused, so the path itself is judged and not what it leads to. `Library/Caches` is refused
    // while `pip` inside it may move, and `Tools.app/Contents` is refused because of its parent's
    // name. A trailing slash or a `..` that leads back to the same folder changes nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {home, "only folders inside your home folder"},
        {"/etc", "only folders inside your home folder"},
        {home + "/missing", "not a folder (or already a link)"},
        {home + "/link", "not a folder (or already a link)"},
        {home + "/Downloads", "a main folder of your home: move what is inside it instead"},
        {home + "/Downloads/stuff/", std::nullopt},
        {home + "/Library/Caches/pip", std::nullopt},
        {home + "/.cache/pip", std::nullopt},
        {home + "/Library/Caches", "app data in Library: programs expect it on the Mac"},
        {home + "/.config/app", "app data in Library: programs expect it on the Mac"},
        {home + "/snap/thing", "app data in Library: programs expect it on the Mac"},
        {home + "/Photos.photoslibrary", "a Photos, Music or app bundle: use that program's own way to move it"},
        {home + "/Tools.app/Contents", "a Photos, Music or app bundle: use that program's own way to move it"},
        {home + "/projects/../projects/big", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(refusal(path, home), expected) << path;

    ::setenv("TAVRIN_RELOCATIONS_FILE", (folder / "records.json").c_str(), 1);
    // `projects/big` is still a real folder here and was allowed in the cases above, so the saved
    // record alone brings about the refusals that follow. They cover both directions: `projects`
    // lies around the moved folder and `inner` lies within it. `inner` is created first so that it
    // cannot be refused for being missing.
    Record moved;
    moved.source = home + "/projects/big";
    saveRecords({moved});
    EXPECT_EQ(refusal(home + "/projects", home), "inside or around a folder already moved");
    fs::create_directories(home + "/projects/big/inner");
    EXPECT_EQ(refusal(home + "/projects/big/inner", home), "inside or around a folder already moved");
}

// Only folders inside the home folder move, so a desktop cache folder set elsewhere
// ($XDG_CACHE_HOME on another disk) is no place of the catalogue's caches.
TEST(RelocationCatalogue, LooksForCachesInTheDesktopsCacheFolderOnlyInsideTheHome) {
    TestFolder folder;
    const std::string home = (folder / "home").string();
    const std::string outside = (folder / "elsewhere/cache").string();
    const Target& pip = *target("pip-cache");
    // An empty `cacheHome` means the variable is unset, which falls back to `.cache` in the home.
    // The lists are compared in order, with the Library place first. A cache folder outside the
    // home drops its place without a substitute, and the home itself counts as inside, giving
    // `home/pip`. None of these folders is created, so places are listed whether or not they
    // exist.
    const struct {
        std::optional<std::string> cacheHome;
        std::vector<std::string> places;
    } cases[] = {
        {std::nullopt, {home + "/Library/Caches/pip", home + "/.cache/pip"}},
        {home + "/stash/cache", {home + "/Library/Caches/pip", home + "/stash/cache/pip"}},
        {outside, {home + "/Library/Caches/pip"}},
        {home, {home + "/Library/Caches/pip", home + "/pip"}},
    };
    for (const auto& c : cases) {
        if (c.cacheHome) ::setenv("XDG_CACHE_HOME", c.cacheHome->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(places(pip, home), c.places) << c.cacheHome.value_or("unset");
    }
    // Whatever the place, the folders offered are ones the refusal rules let move.
    ::setenv("XDG_CACHE_HOME", outside.c_str(), 1);
    // The variable still points outside the home here, the setting most likely to let a foreign
    // path through. The slash after the home in the prefix keeps a sibling such as `home2` from
    // passing as inside.
    for (const Target& t : targets()) {
        for (const std::string& place : places(t, home)) EXPECT_TRUE(place.starts_with(home + "/")) << place;
    }
}

TEST(RelocationRecords, ReadBackWholeOrNotAtAll) {
    TestFolder folder;
    // Nothing has made the `scratch` folder yet, so reading must cope with a missing file and
    // saving must make the parent folder.
    const fs::path file = folder / "scratch/records.json";
    ::setenv("TAVRIN_RELOCATIONS_FILE", file.c_str(), 1);
    EXPECT_EQ(recordsFile(), file);
    EXPECT_TRUE(records().empty());
    // The date carries a fraction of 0.75 s on purpose, to show what the file's whole-second dates
    // do with it.
    Record r{"npm-cache", "npm cache", "/h/.npm", "/d/x/.npm", "Archive", 1294000000,
             Clock::fromSecondsSince1970(1740821400.75), true, false};
    saveRecords({r});
    EXPECT_TRUE(fs::is_directory(VantorStore::directory()));
    std::vector<Record> back = records();
    ASSERT_EQ(back.size(), 1u);
    // The fraction is cut off, not rounded: 1740821400.75 comes back as 1740821400, which is
    // 09:30:00 in the text, where rounding would give 09:30:01. The expected record is adjusted
    // before the two are compared field for field.
    r.date = Clock::fromSecondsSince1970(1740821400);
    EXPECT_EQ(back[0], r);
    EXPECT_NE(Files::read(file)->find("\"date\": \"2025-03-01T09:30:00Z\""), std::string::npos) << *Files::read(file);

    // Cutting from the first opening brace to the last closing one drops what surrounds the
    // record. What is left is a well-formed object but not a list, and it must read as no records.
    const std::string one = Files::read(file)->substr(Files::read(file)->find('{'));
    write(file, one.substr(0, one.rfind('}') + 1));
    EXPECT_TRUE(records().empty());
    // Here the list is right but its one record lacks the other fields. It is not filled in with
    // defaults: the reading comes back empty.
    write(file, "[{\"id\": \"x\"}]");
    EXPECT_TRUE(records().empty());
}

// Holds an original in `a` and its copy in `b`, made afresh for each test. The entries are few but
// cover a plain file, a nested one and a symbolic link. `cp -a` keeps modes, times and links, so
// an untouched pair has to compare as equal.
class Copies : public ::testing::Test {
protected:
    void SetUp() override {
        write(folder / "a/f.txt", "hello");
        write(folder / "a/sub/g", "deep");
        fs::create_symlink("f.txt", folder / "a/link");
        ASSERT_EQ(std::system(("cp -a " + (folder / "a").string() + " " + (folder / "b").string()).c_str()), 0);
    }
    // The order of the arguments matters: the original comes first and the copy second, and
    // messages such as "missing in the copy" depend on it.
    std::optional<std::string> compared() { return difference((folder / "a").string(), (folder / "b").string()); }
    TestFolder folder;
};

TEST_F(Copies, AFaithfulCopyHasNoDifference) { EXPECT_EQ(compared(), std::nullopt); }

TEST_F(Copies, EachKindOfDifferenceIsNamed) {
    const fs::path b = folder / "b";
    // Each change is meant to leave one difference to report. Truncating `hello` to 4 bytes also
    // moves the file's time, so the size has to be reported ahead of it. Writing `J` through a
    // stream opened for both reading and writing does not truncate, so the file becomes `Jello`
    // with its 5 bytes kept.
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { ::truncate((b / "f.txt").c_str(), 4); }, "f.txt: size"},
        {[&] { std::ofstream(b / "f.txt", std::ios::in | std::ios::out) << "J"; }, "f.txt: contents"},
        {[&] { fs::permissions(b / "sub/g", fs::perms::owner_read); }, "sub/g: mode"},
        {[&] { fs::last_write_time(b / "sub/g", fs::file_time_type::clock::now()); }, "sub/g: modification time"},
        {[&] {
             fs::remove(b / "link");
             fs::create_symlink("sub/g", b / "link");
             // A link made again has a new time of its own. `-h` sets the time of the link and not
             // of the file it points to, and `-r` takes it from the original link, so the target
             // is the one thing that differs.
             std::system(("touch -h -r '" + (folder / "a/link").string() + "' '" + (b / "link").string() + "'").c_str());
         },
         "link: link target"},
        {[&] { ::setxattr((b / "f.txt").c_str(), "user.extra", "1", 1, 0); }, "f.txt: extended attributes"},
        {[&] { fs::remove(b / "sub/g"); }, "sub/g: missing in the copy"},
        {[&] { write(b / "sub/new", ""); }, "sub/new: not in the original"},
    };
    for (const auto& [change, expected] : cases) {
        // The old copy has to go first: with `b` still there, `cp -a` would put the new copy
        // inside it as `b/a`.
        fs::remove_all(b);
        ASSERT_EQ(std::system(("cp -a " + (folder / "a").string() + " " + b.string()).c_str()), 0);
        const auto mtime = fs::last_write_time(b / "f.txt");
        change();
        // With size and time equal again, the changed byte can be found only by reading the file.
        // The other changes keep their new times, since the time is itself the difference in one
        // case and must not hide the expected answer in the rest.
        if (expected == "f.txt: contents") fs::last_write_time(b / "f.txt", mtime);
        // Adding or removing an entry changes its folder's time too: only the entry counts here.
        for (const char* dir : {"", "sub"}) fs::last_write_time(b / dir, fs::last_write_time(folder / "a" / dir));
        // Asking for the attribute with no buffer returns its size, or a negative number if it is
        // not there. On a file system that does not take user attributes the change did nothing,
        // so there is no difference to expect.
        if (expected == "f.txt: extended attributes" && ::getxattr((b / "f.txt").c_str(), "user.extra", nullptr, 0) < 0) continue;
        EXPECT_EQ(compared(), expected);
    }
}

// A folder of many files has its contents compared by several threads: a faithful copy
// passes, and the one file changed among them is named, whichever thread reads it.
TEST_F(Copies, AWideFolderIsComparedFileByFile) {
    for (int i = 0; i < 120; ++i) write(folder / "a/wide" / ("f" + std::to_string(i)), "same " + std::to_string(i));
    // The copy made by `SetUp` lacks the `wide` folder. It is removed so that `cp` makes `b` again
    // and does not copy into it.
    fs::remove_all(folder / "b");
    ASSERT_EQ(std::system(("cp -a " + (folder / "a").string() + " " + (folder / "b").string()).c_str()), 0);
    EXPECT_EQ(compared(), std::nullopt);
    // The lowest number, one from the middle and the highest are changed in turn. `SAME` replaces
    // the first four letters and the time is put back, so size and time give no hint. The letters
    // are restored at the end of each round, otherwise the next round would have two changed files
    // and either might be named.
    for (int changed : {0, 57, 119}) {
        const fs::path file = folder / "b/wide" / ("f" + std::to_string(changed));
        const auto mtime = fs::last_write_time(file);
        std::ofstream(file, std::ios::in | std::ios::out) << "SAME";
        fs::last_write_time(file, mtime);
        EXPECT_EQ(compared(), "wide/f" + std::to_string(changed) + ": contents");
        std::ofstream(file, std::ios::in | std::ios::out) << "same";
        fs::last_write_time(file, mtime);
    }
}

// A mount point in either tree is a difference the walk does not go past, even where
// what is mounted there matches the other tree entry for entry: a folder or a single
// file of the same file system bound there, or a tmpfs. Each in a mount namespace of
// its own.
TEST_F(Copies, AMountPointInEitherTreeIsADifference) {
    const fs::path a = folder / "a";
    const fs::path b = folder / "b";
    struct Case {
        fs::path from;  // bound there; a tmpfs when empty
        fs::path at;
        std::string expected;
    };
    // Binding `sub` of one tree over `sub` of the other makes both sides show the same entries, so
    // comparing entries alone would find them alike. A bind within one file system also keeps the
    // device number, so a check of that number would miss it. The tmpfs case covers a mount with a
    // device number of its own.
    const std::vector<Case> cases{
        {b / "sub", a / "sub", "sub: a mount point"},
        {b / "f.txt", a / "f.txt", "f.txt: a mount point"},
        {{}, a / "sub", "sub: a mount point"},
        {a / "sub", b / "sub", "sub: a mount point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.string());
        const fs::path report = folder / "report";
        std::string refusal;
        const int status = runInOwnMountNamespace(
            [&] {
                const int mounted = c.from.empty() ? ::mount("tmpfs", c.at.c_str(), "tmpfs", 0, "size=1m")
                                                   : ::mount(c.from.c_str(), c.at.c_str(), nullptr, MS_BIND, nullptr);
                // The value 2 keeps a mount that failed apart from a comparison that gave the
                // wrong answer: the first stops the test at the status check, the second shows up
                // in the report.
                if (mounted != 0) return 2;
                // The temporary stream is closed at the end of this statement, so the answer is in
                // the file before the callback returns. Finding no difference is written as
                // `alike`, which matches none of the expected texts.
                std::ofstream(report) << compared().value_or("alike");
                return 0;
            },
            refusal);
        if (status == noMountNamespace) GTEST_SKIP() << refusal;
        ASSERT_EQ(status, 0);
        std::ifstream in(report);
        std::string said;
        std::getline(in, said);
        EXPECT_EQ(said, c.expected);
    }
    EXPECT_EQ(compared(), std::nullopt) << "nothing is mounted once the namespaces are gone";
}

// A folder bound into the source after the move's first look is met by the comparison:
// the move stops with nothing changed, the copy goes and what was bound there stays.
TEST(RelocationMove, StopsAtAFolderBoundInsideWhileItRuns) {
    TestFolder folder;
    const fs::path home = folder / "home";
    const fs::path source = home / "cache";
    write(source / "kept.txt", "source");
    fs::create_directories(source / "deep/er");
    write(folder / "canary/src/s.txt", "canary");
    fs::create_directories(folder / "disk");
    ::setenv("TAVRIN_RELOCATIONS_FILE", (folder / "records.json").c_str(), 1);
    ::setenv("TAVVAN_STORE_DIR", (folder / "store").c_str(), 1);
    const fs::path report = folder / "report";
    std::string refusal;
    const int status = runInOwnMountNamespace(
        [&] {
            Tools tools;
            tools.afterStep = [&](std::string_view step) {
                // By the "journal" step the move has already made its first check for mounts, so
                // the folder bound now is left for the later comparison to find. `deep/er` is
                // empty beneath the mount.
                if (step == "journal")
                    ::mount((folder / "canary/src").c_str(), (source / "deep/er").c_str(), nullptr, MS_BIND, nullptr);
            };
            std::ofstream out(report);
            try {
                move("cache", "Cache", source.string(), std::nullopt, (folder / "disk").string(), false, "owner",
                     home.string(), tools);
                out << "moved\n";
            } catch (const Failure& e) {
                out << e.what() << "\n";
            }
            // Read after the move has given up and removed its copy, with the mount still in
            // place. Had the clean-up deleted through the mount, the canary's text would be
            // missing here.
            std::ifstream seen(source / "deep/er/s.txt");
            std::string text;
            seen >> text;
            out << "through the mount: " << text << "\n";
            return 0;
        },
        refusal);
    if (status == noMountNamespace) GTEST_SKIP() << refusal;
    ASSERT_EQ(status, 0);
    std::ifstream in(report);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "the copy differs from the original (deep/er: a mount point); nothing was changed");
    EXPECT_EQ(second, "through the mount: canary");
    // `symlink_status` does not follow links. A plain `is_directory` on the path would also accept
    // a link to a folder, which is what a completed move leaves behind.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(source)));
    EXPECT_EQ(Files::read(source / "kept.txt"), "source");
    EXPECT_EQ(Files::read(folder / "canary/src/s.txt"), "canary");
    // An empty disk folder shows that the copy went together with any parent folders made for it.
    EXPECT_TRUE(fs::is_empty(folder / "disk"));
    EXPECT_TRUE(records().empty());
}

// A moved folder whose copy on the disk has a folder bound inside is not brought back:
// the restore refuses before it copies anything, and the link, the copy and what was
// bound there stay as they were.
TEST(RelocationRestore, RefusesACopyHoldingABindMount) {
    TestFolder folder;
    const fs::path home = folder / "home";
    const fs::path source = home / "cache";
    write(source / "deep/er/kept.txt", "moved");
    write(folder / "canary/src/s.txt", "canary");
    fs::create_directories(folder / "disk");
    ::setenv("TAVRIN_RELOCATIONS_FILE", (folder / "records.json").c_str(), 1);
    ::setenv("TAVVAN_STORE_DIR", (folder / "store").c_str(), 1);
    // The move is done before the namespace is entered, so the link, the copy and the record are
    // in place when the restore is tried and can be checked again after the mount is gone.
    const Record moved =
        move("cache", "Cache", source.string(), std::nullopt, (folder / "disk").string(), false, "owner", home.string());
    const fs::path report = folder / "report";
    std::string refusal;
    const int status = runInOwnMountNamespace(
        [&] {
            // The mount goes on the disk's copy, not on the link's side, and hides `kept.txt` for
            // as long as it lasts. A restore that went ahead would bring back the canary's file in
            // its place.
            const fs::path point = fs::path(moved.destination) / "deep/er";
            if (::mount((folder / "canary/src").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return 2;
            std::ofstream out(report);
            try {
                restore(moved, "owner");
                out << "restored";
            } catch (const Failure& e) {
                out << e.what();
            }
            return 0;
        },
        refusal);
    if (status == noMountNamespace) GTEST_SKIP() << refusal;
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Files::read(report), moved.destination + " holds another file system (" + moved.destination +
                                       "/deep/er); nothing was changed");
    EXPECT_TRUE(fs::is_symlink(source));
    // This reads through the link, so it shows that the link still leads to the disk's copy and
    // that the file hidden by the mount is intact.
    EXPECT_EQ(Files::read(source / "deep/er/kept.txt"), "moved");
    EXPECT_EQ(Files::read(folder / "canary/src/s.txt"), "canary");
    EXPECT_EQ(records().size(), 1u);
}

TEST(RelocationUsers, NamesTheProcessesHoldingAFileAndNotOthers) {
    TestFolder folder;
    write(folder / "held/inside/file", "x");
    write(folder / "other/file", "y");
    // The child's shell opens the file as standard input and then replaces itself with `sleep`.
    // The process holding the file therefore has the child's own id, and the kill at the end
    // reaches it directly.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec sleep 30 < '" + (folder / "held/inside/file").string() + "'").c_str(), nullptr);
        ::_exit(127);
    }
    // The child needs a moment to open the file, so the question is repeated until someone is
    // named, with at most 3000 pauses of 20 ms, 60 seconds in all.
    for (int i = 0; i < 3000 && users((folder / "held").string()).empty(); ++i) ::usleep(20000);
    EXPECT_EQ(users((folder / "held").string()), std::vector<std::string>{"sleep"});
    EXPECT_TRUE(users((folder / "other").string()).empty());
    // Where the process list cannot be read, the answer is "unknown" and not an empty list, which
    // would mean that nobody uses the folder.
    EXPECT_EQ(users((folder / "held").string(), folder / "no-proc"), std::vector<std::string>{"unknown"});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

TEST(RelocationDestination, KeepsThePathBelowHomeAndNumbersATakenPlace) {
    TestFolder folder;
    const std::string home = (folder / "home").string();
    const std::string machine = std::string("Tavrin Kelvane \xE2\x80\x94 ") + computerName();
    const std::string first = (folder / "disk").string() + "/" + machine + "/Library/Caches/pip";
    EXPECT_EQ(destination(home + "/Library/Caches/pip", (folder / "disk").string(), home), first);
    // Making the folder is what takes the place: the same question then gives the path with " 2"
    // at its end.
    fs::create_directories(first);
    EXPECT_EQ(destination(home + "/Library/Caches/pip", (folder / "disk").string(), home), first + " 2");
    // A folder outside the home has no path below it to keep, so just its last name is used under
    // the machine's folder.
    EXPECT_EQ(destination("/elsewhere/models", (folder / "disk").string(), home),
              (folder / "disk").string() + "/" + machine + "/models");

    // A slash in the computer's name would split it into two folder levels, so it becomes a
    // hyphen. The quotes around the value are dropped.
    write(folder / "machine-info", "PRETTY_HOSTNAME=\"Lab/Studio\"\n");
    EXPECT_EQ(computerName(folder / "machine-info"), "Lab-Studio");
}

TEST(RelocationSuggestions, FiledPendingAndReadBackAnswered) {
    Suggestion first = Suggestion::make({"npm-cache"}, "disk is full");
    suggest(first);
    Suggestion second = Suggestion::make({"pip-cache"}, "");
    // Filed later but dated 5 seconds earlier, this one must come first among the pending, which
    // shows that the order follows the creation date and not the order of filing.
    second.created = first.created - std::chrono::seconds(5);
    suggest(second);
    // Broken JSON among the pending files is passed over and does not spoil the reading of the two
    // good ones.
    write(VantorStore::directory() / "moves/pending/broken.json", "{");
    std::vector<Suggestion> pending = pendingSuggestions();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, second.id);
    EXPECT_EQ(suggestion("never"), std::nullopt);

    first.status = "answered";
    first.moved = {"npm-cache"};
    first.answeredAt = Clock::now();
    resolve(first);
    // A suggestion is still found by its id after it is answered, though its file now lies in
    // `moves/done` and it no longer counts as pending.
    EXPECT_EQ(suggestion(first.id)->status, "answered");
    EXPECT_EQ(pendingSuggestions().size(), 1u);
    const std::string text = *Files::read(VantorStore::directory() / "moves/done" / (first.id + ".json"));
    EXPECT_NE(text.find("\"answeredAt\":"), std::string::npos);
    EXPECT_EQ(text.find("\"created\":\""), std::string::npos) << "dates are numbers: " << text;

    // The application expires them like the other proposals, dates and all.
    const Date later = second.created + std::chrono::seconds(901);
    // With the first suggestion answered, `second` is the one left to expire, 901 seconds after
    // its creation. It stays readable by its id afterwards, with its new status.
    EXPECT_EQ(expireStaleSuggestions(later), std::nullopt);
    EXPECT_EQ(suggestion(second.id)->status, "expired");
    // Seconds since 2001 as a double keep the date to well under a millisecond.
    EXPECT_LT(std::chrono::abs(suggestion(second.id)->created - second.created), std::chrono::milliseconds(1));
}

}  // namespace
}  // namespace relocationCoreTest
