/*
 * Exercises the changing half of RemoteFiles (write, createFolder, edit, move) against real files
 * in a Home built anew for each test or case. Calls name files by the path h.in() gives, while the
 * tests prepare and inspect the same files directly under h.work, so what a call reports and what
 * is on disk are checked separately. Refusals are compared by message through failure(), usually
 * followed by a look at the disk to show that nothing moved or changed. Two tests set the
 * beforeChange hook to alter the folder in the gap between a call's first look and its change.
 */
#include "TermCore/Connector/ConnectorFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace RemoteFilesChangeTest {
namespace {

using namespace ConnectorFixture;
using Edit = RemoteFiles::Edit;

TEST(RemoteFilesWrite, WritesAppendsAndKeepsModes) {
    Home h;
    const RemoteFiles files = h.files();
    // write does not create missing parents; the check after it shows that the refused call left
    // no folder behind either.
    EXPECT_EQ(failure([&] { files.write(h.in("new/a.txt"), "x", false); }),
              "The folder " + h.in("new") + " does not exist: create_directory first.");
    EXPECT_FALSE(fs::exists(h.work / "new"));
    EXPECT_EQ(files.createFolder(h.in("new/deeper")), "Folder " + h.in("new/deeper") + " is there.");
    // Repeating createFolder on an existing folder succeeds with the same message, so callers need
    // not check first.
    EXPECT_EQ(files.createFolder(h.in("new/deeper")), "Folder " + h.in("new/deeper") + " is there.");
    // The count is in bytes, not characters: this single Cyrillic letter takes two bytes in UTF-8.
    EXPECT_EQ(files.write(h.in("new/a.txt"), "д", false), "Wrote 2 bytes to " + h.in("new/a.txt") + ".");
    // Appending to a missing file creates it and reports "Wrote"; only the next call, which finds
    // the file there, reports "Appended".
    EXPECT_EQ(files.write(h.in("new/b.txt"), "first", true), "Wrote 5 bytes to " + h.in("new/b.txt") + ".");
    EXPECT_EQ(files.write(h.in("new/b.txt"), "+more", true), "Appended 5 bytes to " + h.in("new/b.txt") + ".");
    EXPECT_EQ(slurp(h.work / "new/b.txt"), "first+more");

    // Two different modes are tried because one default mode for newly made files could match one
    // of them by chance, but not both.
    for (mode_t mode : {mode_t(0755), mode_t(0600)}) {
        put(h.work / "script", "old");
        ::chmod((h.work / "script").c_str(), mode);
        files.write(h.in("script"), "new", false);
        EXPECT_EQ(modeOf(h.work / "script"), mode);
        files.write(h.in("script"), "+", true);
        // The content goes "new", then "new+" after the append, then "newer+" here, so overwrite,
        // append and edit each get a chance to lose the mode.
        files.edit(h.in("script"), {Edit{"new", "newer", 1}}, false);
        EXPECT_EQ(slurp(h.work / "script"), "newer+");
        EXPECT_EQ(modeOf(h.work / "script"), mode);
    }
    // No temporary file stays behind.
    for (const auto& e : fs::directory_iterator(h.work)) EXPECT_EQ(e.path().filename().string().find(".tavrin-"), std::string::npos) << e.path();
}

TEST(RemoteFilesWrite, AFileWithSeveralNamesIsNeverChangedInPlace) {
    Home h;
    // The hard link gives the file outside the work folder a second name inside it. Both names
    // share one inode, so writing in place through "hard" would change the outside file as well.
    ASSERT_EQ(::link((h.outside / "canary.txt").c_str(), (h.work / "hard").c_str()), 0);
    const RemoteFiles files = h.files();
    // Reading shows the bytes the name holds, which are the other name's too.
    EXPECT_EQ(files.read(h.in("hard"), 1, 2000, false).text.find(Home::canaryText), 0u);
    files.write(h.in("hard"), "overwritten", false);
    files.write(h.in("hard"), "+appended", true);
    files.edit(h.in("hard"), {Edit{"overwritten", "edited", 1}}, false);
    // The name inside now leads to its own file with the new content, while the outside name keeps
    // the old bytes.
    EXPECT_EQ(slurp(h.work / "hard"), "edited+appended");
    EXPECT_EQ(slurp(h.outside / "canary.txt"), Home::canaryText);
}

TEST(RemoteFilesEdit, AppliesEditsTogetherOrNotAtAll) {
    Home h;
    put(h.work / "f.txt", "one two\nalpha\none two\n");
    const RemoteFiles files = h.files();
    const std::string f = h.in("f.txt");
    EXPECT_EQ(failure([&] { files.edit(f, {Edit{"one two", "x", 1}}, false); }),
              "Edit 1: found 2 time(s), expected 1. Nothing was changed.");
    // The first edit would match, but the second does not, so neither may reach the disk; the
    // slurp below confirms it.
    EXPECT_EQ(failure([&] { files.edit(f, {Edit{"alpha", "beta", 1}, Edit{"gamma", "x", 1}}, false); }),
              "Edit 2: found 0 time(s), expected 1. Nothing was changed.");
    EXPECT_EQ(failure([&] { files.edit(f, {Edit{"", "x", 1}}, false); }), "Edit 1: old_text is empty.");
    EXPECT_EQ(failure([&] { files.edit(f, {Edit{"alpha", "x", 0}}, false); }),
              "Edit 1: expected_replacements must be 1 or more.");
    EXPECT_EQ(slurp(h.work / "f.txt"), "one two\nalpha\none two\n");
    EXPECT_EQ(files.edit(f, {Edit{"alpha", "beta\ngamma", 1}}, true), "Dry run, nothing written:\n@@ line 2\n- alpha\n+ beta\n+ gamma");
    EXPECT_EQ(slurp(h.work / "f.txt"), "one two\nalpha\none two\n");
    // Edits apply in order: emptying both "one two" gives "\nalpha\n\n", then the second edit
    // gives "\nA\n\n". The report shows one hunk per edit, at its first match, even with two
    // replacements. Text ending in a newline splits into a last empty line, hence the bare "- "
    // and "+ ".
    EXPECT_EQ(files.edit(f, {Edit{"one two", "", 2}, Edit{"alpha\n", "A\n", 1}}, false),
              "Edited " + f + ":\n@@ line 1\n- one two\n+ \n@@ line 2\n- alpha\n- \n+ A\n+ ");
    EXPECT_EQ(slurp(h.work / "f.txt"), "\nA\n\n");
    EXPECT_EQ(failure([&] { files.edit(h.in("none"), {Edit{"a", "b", 1}}, false); }), "No such file: " + h.in("none"));
}

TEST(RemoteFilesEdit, AFileChangedBetweenTheReadAndTheWriteIsLeftAsItWasChanged) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"written longer", [](const fs::path& f) { put(f, "one two three\n"); }},
        {"same size, another time",
         [](const fs::path& f) {
             // "one six\n" has the same 8 bytes of length as "one two\n", so size cannot reveal
             // the change; the time is moved by a whole hour so that it surely differs.
             put(f, "one six\n");
             fs::last_write_time(f, fs::last_write_time(f) - std::chrono::hours(1));
         }},
        {"another file in its place",
         [](const fs::path& f) {
             // Content and size stay equal here. Both files exist at once before the rename, so
             // the replacement has a different inode.
             put(f.parent_path() / "other", "one two\n");
             fs::rename(f.parent_path() / "other", f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home h;
        const fs::path f = h.work / "f.txt";
        put(f, "one two\n");
        RemoteFiles files = h.files();
        std::string changed;
        // The hook runs after edit has read the file and before it writes. The content is recorded
        // right after the change, so the later comparison shows that the other writer's version
        // survived.
        files.beforeChange = [&] {
            c.change(f);
            changed = slurp(f);
        };
        EXPECT_EQ(failure([&] { files.edit(h.in("f.txt"), {Edit{"two", "2", 1}}, false); }),
                  h.in("f.txt") + " changed while editing: nothing was written.");
        EXPECT_EQ(slurp(f), changed);
        EXPECT_EQ(std::distance(fs::directory_iterator(h.work), fs::directory_iterator()), 1) << "no temporary file is left";
    }
    // Unchanged meanwhile, the edit goes through.
    Home h;
    put(h.work / "f.txt", "one two\n");
    RemoteFiles files = h.files();
    int looked = 0;
    files.beforeChange = [&] { ++looked; };
    files.edit(h.in("f.txt"), {Edit{"two", "2", 1}}, false);
    EXPECT_EQ(slurp(h.work / "f.txt"), "one 2\n");
    // The hook runs exactly once per edit, so a change made in it happens once.
    EXPECT_EQ(looked, 1);
}

TEST(RemoteFilesEdit, ShowsTheClosestLinesWhenTheTextIsMissing) {
    std::string text;
    for (int i = 1; i <= 50; ++i) text += i == 40 ? "let total = price * count\n" : "filler " + std::to_string(i) + "\n";
    EXPECT_EQ(RemoteFiles::closestLines("  let total = price*qty  \nmore", text),
              "38\tfiller 38\n39\tfiller 39\n40\tlet total = price * count\n41\tfiller 41\n42\tfiller 42");
    EXPECT_EQ(RemoteFiles::closestLines("\n\talpha", "alpha\nb\nc\nd"), "1\talpha\n2\tb\n3\tc");
    // Text with no word in it, or with a word that no line resembles, yields an empty result.
    EXPECT_EQ(RemoteFiles::closestLines("-- ;", "a\nb"), "");
    EXPECT_EQ(RemoteFiles::closestLines("zeta", "a\nb"), "");

    Home h;
    put(h.work / "f.txt", text);
    const std::string message = failure([&] { h.files().edit(h.in("f.txt"), {Edit{"let total = price*qty", "x", 1}}, false); });
    EXPECT_EQ(message, "Edit 1: found 0 time(s), expected 1. Nothing was changed.\nClosest lines:\n38\tfiller 38\n39\tfiller 39\n"
                       "40\tlet total = price * count\n41\tfiller 41\n42\tfiller 42");
}

TEST(RemoteFilesEdit, RefusesWhatItWouldDamage) {
    Home h;
    // The byte e9 followed by a space is not a valid UTF-8 sequence. "ok" itself occurs once, so
    // only the encoding check can refuse the edit.
    put(h.work / "latin1.txt", "caf\xe9 ok\n");
    put(h.work / "crlf.txt", "a\r\nb\r\n");
    const RemoteFiles files = h.files();
    EXPECT_EQ(failure([&] { files.edit(h.in("latin1.txt"), {Edit{"ok", "fine", 1}}, false); }),
              h.in("latin1.txt") + " is not UTF-8 text: edit_file would damage it.");
    EXPECT_EQ(slurp(h.work / "latin1.txt"), "caf\xe9 ok\n");
    // Line endings are matched exactly, so "a\nb" does not match "a\r\nb". The first 23 characters
    // end right after "time(s)", which leaves the rest of the message out of the comparison.
    EXPECT_EQ(failure([&] { files.edit(h.in("crlf.txt"), {Edit{"a\nb", "x", 1}}, false); }).substr(0, 23),
              "Edit 1: found 0 time(s)");
    EXPECT_EQ(files.edit(h.in("crlf.txt"), {Edit{"a\r\n", "c\r\n", 1}}, false),
              "Edited " + h.in("crlf.txt") + ":\n@@ line 1\n- a\r\n- \n+ c\r\n+ ");
    EXPECT_EQ(slurp(h.work / "crlf.txt"), "c\r\nb\r\n");
}

TEST(RemoteFilesMove, NeverReplacesAnything) {
    Home h;
    put(h.work / "a.txt", "a");
    put(h.work / "b.txt", "b");
    // The link's target does not exist, so a check that follows links would take the name for
    // free. As a destination it must count as existing, while as a source it is reported as no
    // such file.
    fs::create_symlink(h.work / "nowhere", h.work / "dangling");
    const RemoteFiles files = h.files();
    EXPECT_EQ(failure([&] { files.move(h.in("a.txt"), h.in("b.txt")); }), h.in("b.txt") + " exists: nothing is overwritten.");
    EXPECT_EQ(failure([&] { files.move(h.in("a.txt"), h.in("dangling")); }),
              h.in("dangling") + " exists: nothing is overwritten.");
    EXPECT_EQ(failure([&] { files.move(h.in("none"), h.in("c.txt")); }), "No such file: " + h.in("none"));
    EXPECT_EQ(failure([&] { files.move(h.in("dangling"), h.in("c.txt")); }), "No such file: " + h.in("dangling"));
    // Only the fact of failing is checked here, not the wording. a.txt has to survive it, since
    // the successful move below uses it.
    EXPECT_NE(failure([&] { files.move(h.in("a.txt"), h.in("no/c.txt")); }), "(no failure)");
    EXPECT_EQ(slurp(h.work / "b.txt"), "b");
    EXPECT_EQ(files.move(h.in("a.txt"), h.in("c.txt")), "Moved " + h.in("a.txt") + " → " + h.in("c.txt") + ".");
    EXPECT_EQ(slurp(h.work / "c.txt"), "a");
    // Finding " is outside" at an offset equal to the path's length means the message has room for
    // exactly the path before it.
    EXPECT_EQ(failure([&] { files.move(h.in("c.txt"), (h.outside / "c.txt").string()); }).find(" is outside"),
              (h.outside / "c.txt").string().size());
}

TEST(RemoteFilesMove, NeverReplacesWhatWasMadeAfterItLooked) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a file", [](const fs::path& to) { put(to, "made meanwhile"); }},
        {"a dangling link", [](const fs::path& to) { fs::create_symlink(to.parent_path() / "nowhere", to); }},
        {"a folder", [](const fs::path& to) { fs::create_directory(to); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home h;
        put(h.work / "a.txt", "a");
        RemoteFiles files = h.files();
        // b.txt appears only after move has looked at the destination. A plain POSIX rename would
        // silently replace the file or the link at that point, so the early look alone is not
        // enough.
        files.beforeChange = [&] { c.make(h.work / "b.txt"); };
        EXPECT_EQ(failure([&] { files.move(h.in("a.txt"), h.in("b.txt")); }), h.in("b.txt") + " exists: nothing is overwritten.");
        EXPECT_EQ(slurp(h.work / "a.txt"), "a");
        // symlink_status does not follow links, so the dangling link counts as present; fs::exists
        // on the path itself would return false for it.
        EXPECT_TRUE(fs::exists(fs::symlink_status(h.work / "b.txt")));
        // Content can be compared only in the regular file case; the link leads nowhere and the
        // folder has no bytes to read.
        if (fs::is_regular_file(fs::symlink_status(h.work / "b.txt"))) {
            EXPECT_EQ(slurp(h.work / "b.txt"), "made meanwhile");
        }
    }
}

}  // namespace
}  // namespace RemoteFilesChangeTest
