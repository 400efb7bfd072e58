// Moving a copy of the former name: where it goes, the script that waits for the running
// program before it moves the copy, and the once-an-hour guard of a build.

#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Updates/Rename.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace renameTest {
namespace {

namespace fs = std::filesystem;

// A file's text, empty when it cannot be read.
std::string read(const fs::path& path) { return Files::read(path).value_or(""); }

// The pid of a process that has ended and been reaped.
pid_t endedProgram() {
    // The pid no longer names a running program, so a script given it has nothing to wait for, and
    // a test about the move alone need not keep a program alive.
    LiveChild ended([] {});
    ended.wait();
    return ended.pid();
}

// Polls without blocking until the script has ended and collects it, which works only for a child
// of this process. A pid can be collected once, so call this once per script. The exit status is
// not looked at: the tests judge the script by what it leaves on disk.
bool reaped(pid_t pid, double seconds) {
    return waitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, seconds);
}

// Whether the script is in its wait: it has a child (its sleep) of its own.
bool waiting(pid_t script) {
    // The kernel lists children per thread, and the main thread's id equals the pid, hence the
    // number twice. A script that has ended has no such file, reads as empty and so counts as not
    // waiting.
    const std::string children = read("/proc/" + std::to_string(script) + "/task/" + std::to_string(script) + "/children");
    return !children.empty();
}

// A copy of the former name under ROOT as its install lays it out: the link, the release
// folder with a program that notes the path it was started as, the tool's link into it and
// the desktop's entry naming the copy through the link.
struct FormerCopy {
    // Members are initialised in this order and the paths build on those above them, so the folder
    // comes first and base second. The canonical form keeps symbolic links out of paths that are
    // later compared as text.
    TestFolder top;
    fs::path base = fs::canonical(top.path());
    fs::path root = base / "opt";
    fs::path from = root / "tavrin-vantor-1.2";
    fs::path to = root / "tavrin-kelvane-1.2";
    fs::path oldLink = root / "tavrin-vantor";
    fs::path newLink = root / "tavrin-kelvane";
    fs::path toolLink = base / "bin/tavvan";
    fs::path entry = base / "applications/tavrin-kelvane.desktop";
    // Exists only once the program has been started, so its absence shows that nothing was
    // launched.
    fs::path started = base / "started";

    // The tests build the expected entry with this function too: the same text for another path is
    // what a correct rewrite must give.
    static std::string entryText(const fs::path& copy) {
        return "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=\"" + copy.string() +
               "/bin/tavrin-kelvane\"\nIcon=" + copy.string() + "/share/tavrin-kelvane.svg\nTerminal=false\n";
    }

    FormerCopy() {
        fs::create_directories(from / "bin");
        fs::create_directories(from / "share/applications");
        fs::create_directories(toolLink.parent_path());
        fs::create_directories(entry.parent_path());
        // The program appends the path it was called by. The file so tells which path was used and
        // how often: two starts would leave two lines.
        std::ofstream(from / "bin/tavrin-kelvane") << "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" << started.string() << "'\n";
        std::ofstream(from / "bin/tavvan") << "#!/bin/sh\necho tool\n";
        for (const char* program : {"tavrin-kelvane", "tavvan"}) fs::permissions(from / "bin" / program, fs::perms(0755));
        std::ofstream(from / "share/applications/tavrin-kelvane.desktop") << entryText(oldLink);
        std::ofstream(entry) << entryText(oldLink);
        // This link holds only the folder's name, while the tool's link below holds a full path.
        // The move has to keep each in its own form.
        fs::create_directory_symlink(from.filename(), oldLink);
        fs::create_symlink(from / "bin/tavvan", toolLink);
    }

    // Returns the script's pid, which the tests hand to waiting and reaped.
    pid_t move(pid_t pid, bool relaunch = true) const {
        return Rename::move(from.string(), to.string(), pid, toolLink.string(), relaunch, entry.string());
    }
};

TEST(Rename, OnlyAFormerReleaseFolderInAWritableRootWithNothingInTheWayHasADestination) {
    struct Case {
        const char* name;
        std::string folder;           // below the test's folder
        std::vector<std::string> in;  // what else is there beforehand
        std::optional<std::string> to;
    };
    // The first row has a destination; each later row changes one condition of it and must have
    // none.
    const std::vector<Case> cases = {
        {"a former release", "opt/tavrin-vantor-1.2", {}, "opt/tavrin-kelvane-1.2"},
        {"a root not listed", "shared/tavrin-vantor-1.2", {}, std::nullopt},
        {"already the current name", "opt/tavrin-kelvane-1.2", {}, std::nullopt},
        {"the former link, no release", "opt/tavrin-vantor", {}, std::nullopt},
        {"a version that names no folder", "opt/tavrin-vantor-x1", {}, std::nullopt},
        {"the new folder taken", "opt/tavrin-vantor-1.2", {"opt/tavrin-kelvane-1.2"}, std::nullopt},
        {"the current link taken", "opt/tavrin-vantor-1.2", {"opt/tavrin-kelvane"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder top;
        const fs::path base = fs::canonical(top.path());
        fs::create_directories(base / c.folder);
        // The link's target does not exist, so a name counts as taken even when following it leads
        // nowhere.
        for (const std::string& taken : c.in) fs::create_directory_symlink("elsewhere", base / taken);
        const std::optional<std::string> to = Rename::destination((base / c.folder).string(), {"/opt", (base / "opt").string()});
        EXPECT_EQ(to, c.to ? std::optional<std::string>((base / *c.to).string()) : std::nullopt);
    }

    // A root compared as text: written another way it is not the same root.
    TestFolder top;
    const fs::path base = fs::canonical(top.path());
    fs::create_directories(base / "opt/tavrin-vantor-1.2");
    EXPECT_EQ(Rename::destination((base / "opt/tavrin-vantor-1.2").string(), {(base / "opt/").string()}), std::nullopt);
    // The superuser may write whatever the mode bits say, so this check makes sense only for other
    // users. Mode 0555 still lets the folder be found and refuses only changes in it.
    if (::geteuid() != 0) {
        fs::permissions(base / "opt", fs::perms(0555));
        EXPECT_EQ(Rename::destination((base / "opt/tavrin-vantor-1.2").string(), {(base / "opt").string()}), std::nullopt)
            << "a root this user may not write to";
    }
}

TEST(Rename, TheScriptWaitsForTheProgramThenMovesTheCopyKeepsItsLinksAndStartsItUnderTheNewName) {
    FormerCopy copy;
    LiveChild program(pauseForever);
    const pid_t script = copy.move(program.pid());
    // Seeing the script's child proves that it has begun and is holding back. Without this, the
    // two checks below would also pass for a script that had not started yet.
    ASSERT_TRUE(waitUntil([&] { return waiting(script); }, 60)) << "the script waits";
    EXPECT_TRUE(fs::is_directory(copy.from)) << "nothing is touched while the program runs";
    EXPECT_FALSE(fs::exists(copy.to));
    ::kill(program.pid(), SIGKILL);
    // A killed child keeps its pid until its parent collects it, so this wait is what makes the
    // program disappear for the script.
    program.wait();
    ASSERT_TRUE(reaped(script, 60));

    // symlink_status looks at the name itself. A plain exists would follow the former link and
    // report it gone when it merely dangles.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy.from)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy.oldLink))) << "no copy is left under the former name";
    EXPECT_TRUE(fs::is_regular_file(copy.to / "bin/tavrin-kelvane"));
    ASSERT_TRUE(fs::is_symlink(copy.newLink));
    EXPECT_EQ(fs::read_symlink(copy.newLink), copy.to.filename());
    EXPECT_EQ(fs::read_symlink(copy.toolLink), copy.to / "bin/tavvan");
    // The desktop's entry and the one shipped in the copy must both name the current link, not the
    // folder with the version.
    for (const fs::path& entry : {copy.entry, copy.to / "share/applications/tavrin-kelvane.desktop"})
        EXPECT_EQ(read(entry), FormerCopy::entryText(copy.newLink)) << entry;
    // The program's line may come after the script has ended, so the file is polled. Comparing its
    // whole text also rules out a second start.
    EXPECT_TRUE(waitUntil([&] { return read(copy.started) == (copy.newLink / "bin/tavrin-kelvane").string() + "\n"; }, 60))
        << "started again from the current link: " << read(copy.started);

    // The moved copy lists its own files where they are now, its link and the desktop's
    // entry among them, the list last: what its removal reads.
    const fs::path list = copy.to / "share/tavrin-kelvane/installed-files";
    const std::vector<std::string> listed = {copy.newLink.string(),
                                             copy.entry.string(),
                                             (copy.to / "bin/tavrin-kelvane").string(),
                                             (copy.to / "bin/tavvan").string(),
                                             (copy.to / "share/applications/tavrin-kelvane.desktop").string(),
                                             list.string()};
    std::string expected;
    for (const std::string& line : listed) expected += line + "\n";
    // The whole text is compared, so the order of the lines and the last line break count too.
    EXPECT_EQ(read(list), expected);
}

// A list the former copy kept names it where it was, and the desktop's entry of another
// copy is no file of this one: the moved copy's list names neither.
TEST(Rename, TheMovedCopysListNamesNothingOfTheFormerPlacesOrOfAnotherCopy) {
    FormerCopy copy;
    fs::create_directories(copy.from / "share/tavrin-kelvane");
    // The old list names a file by its path in the former folder; carried over unchanged, that
    // line would point to nothing after the move.
    std::ofstream(copy.from / "share/tavrin-kelvane/installed-files") << (copy.from / "bin/tavvan").string() << "\n";
    // Truncating replaces the entry written by the constructor, so that it now starts a copy
    // elsewhere.
    std::ofstream(copy.entry, std::ios::trunc) << FormerCopy::entryText(copy.base / "elsewhere/tavrin-kelvane");
    const pid_t script = copy.move(endedProgram(), false);
    ASSERT_TRUE(reaped(script, 60));
    const std::string list = read(copy.to / "share/tavrin-kelvane/installed-files");
    // The slash limits the search to paths inside the former folder.
    EXPECT_EQ(list.find(copy.from.string() + "/"), std::string::npos) << list;
    EXPECT_EQ(list.find(copy.entry.string()), std::string::npos) << list;
    EXPECT_NE(list.find(copy.newLink.string() + "\n"), std::string::npos) << list;
    EXPECT_NE(list.find((copy.to / "bin/tavvan").string() + "\n"), std::string::npos) << list;
}

TEST(Rename, TheToolsLinkFollowsTheCopyOnlyWhenItLedIntoItAndWithoutRelaunchNothingStarts) {
    struct Case {
        const char* name;
        // These are functions because the paths depend on the FormerCopy that each case creates
        // anew.
        std::function<fs::path(const FormerCopy&)> before, after;
    };
    // The way a link was written is kept: one into the release folder follows the folder, one
    // through the former link goes through the current link. A link into another copy stays
    // unchanged.
    const std::vector<Case> cases = {
        {"into the release folder", [](const FormerCopy& c) { return c.from / "bin/tavvan"; },
         [](const FormerCopy& c) { return c.to / "bin/tavvan"; }},
        {"through the former link", [](const FormerCopy& c) { return c.oldLink / "bin/tavvan"; },
         [](const FormerCopy& c) { return c.newLink / "bin/tavvan"; }},
        {"into another copy", [](const FormerCopy& c) { return c.base / "build/tavvan"; },
         [](const FormerCopy& c) { return c.base / "build/tavvan"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormerCopy copy;
        // The constructor has already made this link, and creating one over an existing name
        // fails.
        fs::remove(copy.toolLink);
        fs::create_symlink(c.before(copy), copy.toolLink);
        const pid_t script = copy.move(endedProgram(), false);
        ASSERT_TRUE(reaped(script, 60));
        EXPECT_TRUE(fs::is_directory(copy.to));
        EXPECT_EQ(fs::read_symlink(copy.toolLink), c.after(copy));
        EXPECT_FALSE(fs::exists(copy.started)) << read(copy.started);
    }
}

TEST(Rename, ACopyThatCannotMoveStartsAgainUnderItsFormerNameAsItWas) {
    FormerCopy copy;
    // An empty folder takes the destination's name. The test calls move directly, since
    // destination would already have given no answer for this copy.
    fs::create_directories(copy.to);
    const pid_t script = copy.move(endedProgram());
    ASSERT_TRUE(reaped(script, 60));
    EXPECT_TRUE(fs::is_directory(copy.from / "bin"));
    // Moving a folder onto an existing one can put it inside; an empty folder shows that this did
    // not happen.
    EXPECT_TRUE(fs::is_empty(copy.to));
    EXPECT_EQ(fs::read_symlink(copy.oldLink), copy.from.filename());
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy.newLink)));
    EXPECT_EQ(fs::read_symlink(copy.toolLink), copy.from / "bin/tavvan");
    EXPECT_EQ(read(copy.entry), FormerCopy::entryText(copy.oldLink));
    // After a failed move the program starts from the release folder's own path, not through the
    // former link.
    EXPECT_TRUE(waitUntil([&] { return read(copy.started) == (copy.from / "bin/tavrin-kelvane").string() + "\n"; }, 60))
        << read(copy.started);
}

TEST(Rename, AProgramThatOutlivesTheWaitIsMovedFromAnyway) {
    FormerCopy copy;
    // Nothing ends this program during the test, so the script's own wait has to run out. That is
    // why reaped gets 120 seconds here and 60 elsewhere.
    LiveChild program(pauseForever);
    const pid_t script = copy.move(program.pid(), false);
    ASSERT_TRUE(reaped(script, 120));
    EXPECT_TRUE(fs::is_directory(copy.to / "bin"));
    EXPECT_EQ(fs::read_symlink(copy.newLink), copy.to.filename());
}

TEST(Rename, ABuildTriesAgainOnlyAnHourAfterItTried) {
    struct Case {
        const char* name;
        std::optional<std::string> tried;
        std::optional<DefaultsValue> at;  // seconds since 1970
        bool due;
    };
    const double now = 1'800'000'000;
    // A build is held back only if the stored build is the same one and the stored time lies less
    // than 3600 seconds back: 3599 is too soon, 3600 is due. A missing time or one ahead of the
    // clock does not hold it back, and a time stored as an integer counts like a fractional one.
    const std::vector<Case> cases = {
        {"never tried", std::nullopt, std::nullopt, true},
        {"this build a minute ago", "49", now - 60, false},
        {"this build 3599 s ago", "49", now - 3599, false},
        {"this build an hour ago", "49", now - 3600, true},
        {"this build, a whole number of seconds", "49", std::int64_t(now - 10), false},
        {"another build a minute ago", "48", now - 60, true},
        {"this build, no time", "49", std::nullopt, true},
        {"this build, a time ahead of the clock", "49", now + 7200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor", folder.path());
        ASSERT_TRUE(defaults);
        // Keys that a row leaves out are not written, and the folder is new for each row, so no
        // value carries over from the row before.
        if (c.tried) defaults->set(Rename::triedKey, *c.tried);
        if (c.at) defaults->set(Rename::triedAtKey, *c.at);
        EXPECT_EQ(Rename::due(*defaults, "49", now), c.due);
    }
}

}  // namespace
}  // namespace renameTest
