/*
 * Fills a fixture home folder with files of chosen ages and compares what the old-log and
 * partial-download finders return with exact path lists. The lists are vectors in byte order of
 * the paths, so a new expected file has to be slotted in by name. Files whose path is not kept in
 * a variable are the ones that must stay out of the result. Variables such as XDG_STATE_HOME are
 * read from the environment, so a test sets them before it calls the finder.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupOldLogsTest {
namespace {

using Strings = std::vector<std::string>;
// Counted in seconds, so 40 * day and a plain 23 * 3600 are ages of the same kind.
constexpr double day = CleanupFixture::day;

TEST(CleanupOldLogs, StateFolderLogsButNeverDatabaseFiles) {
    CleanupFixture fx;
    const auto state = fx.home() / ".local/state";
    const std::string appLog = fx.file(state / "a/app.log", 40 * day);
    fx.file(state / "db/000123.log", 40 * day);
    fx.file(state / "db/CURRENT", 40 * day);
    fx.file(state / "db/LOCK", 40 * day);
    fx.file(state / "db/sub/old.log", 40 * day);  // inside a database folder: left alone
    // No CURRENT or LOCK lies beside this one, so its all-digit name alone has to keep it out.
    fx.file(state / "lone/000124.log", 40 * day);
    const std::string rotated = fx.file(state / "b/app.log.3", 40 * day);
    const std::string packed = fx.file(state / "b/app.log.gz", 40 * day);
    // A number and .gz are each accepted after .log, but not both together.
    fx.file(state / "b/other.log.2.gz", 40 * day);
    fx.file(state / "b/app.log.x", 40 * day);
    fx.file(state / "b/state.json", 40 * day);
    fx.file(state / "b/recent.log", 29 * day);
    // Four levels below the state folder is still searched; the file one folder deeper is not.
    const std::string deep = fx.file(state / "1/2/3/level4.log", 40 * day);
    fx.file(state / "1/2/3/4/level5.log", 40 * day);
    std::filesystem::create_symlink(appLog, state / "a/link.log");
    fx.file(fx.canary() / "x.log", 40 * day);

    EXPECT_EQ(Cleanup::oldLogs(Clock::now()), (Strings{deep, appLog, rotated, packed}));
}

TEST(CleanupOldLogs, LibraryLogsTakeEveryOldFileAndAnOwnStateFolder) {
    CleanupFixture fx;
    const auto logs = fx.home() / "Library/Logs";
    const std::string crash = fx.file(logs / "DiagnosticReports/app.crash", 31 * day);
    // An all-digit log is taken here, although the state folder refuses such a name.
    const std::string plain = fx.file(logs / "1/2/3/000001.log", 31 * day);
    fx.file(logs / "1/2/3/4/deep.crash", 31 * day);
    const auto state = fx.root() / "state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    fx.file(state / "outside.log", 40 * day);  // outside the home folder: never looked at
    EXPECT_EQ(Cleanup::oldLogs(Clock::now()), (Strings{plain, crash}));

    ::setenv("XDG_STATE_HOME", (fx.home() / "st").c_str(), 1);
    const std::string own = fx.file(fx.home() / "st/x.log", 40 * day);
    EXPECT_EQ(Cleanup::oldLogs(Clock::now()), (Strings{plain, crash, own}));
}

TEST(CleanupOldLogs, StopsAtFiveThousand) {
    CleanupFixture fx;
    // A thousand files more than the cap, each old enough to count, so the size can be 5000 only
    // through the cap.
    for (int i = 0; i < 6000; ++i) fx.file(fx.home() / "Library/Logs/many" / (std::to_string(i) + ".crash"), 31 * day);
    EXPECT_EQ(Cleanup::oldLogs(Clock::now()).size(), 5000u);
}

TEST(CleanupOldLogs, StateLogNames) {
    // The stem decides as well as the ending: 000123.log is refused, while the one letter in
    // 1a.log is enough to pass.
    const struct {
        const char* name;
        bool log;
    } cases[] = {
        {"app.log", true},     {"app.log.1", true},   {"app.log.12", true}, {"app.log.gz", true},
        {"app.log.1.gz", false}, {"000123.log", false}, {"app.log.", false},  {"app.log.x", false},
        {"app.txt", false},    {"CURRENT", false},    {"1a.log", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleanup::isStateLogName(c.name), c.log) << c.name;
}

TEST(CleanupPartialDownloads, FindsOldUnfinishedDownloads) {
    CleanupFixture fx;
    const auto downloads = fx.home() / "Downloads";
    const std::string part = fx.file(downloads / "movie.mp4.part", 2 * day);
    const std::string upper = fx.file(downloads / "Movie.MP4.PART", 2 * day);
    // An unfinished download can be a folder too, and it is returned as one path.
    const std::string folder = fx.folder(downloads / "setup.dmg.download", 2 * day);
    // 23 hours is too fresh, while the two-day-old files pass.
    fx.file(downloads / "fresh.crdownload", 23 * 3600);
    fx.file(downloads / "done.mp4", 5 * day);
    // The folder named in user-dirs.dirs is searched in addition to Downloads, with $HOME in its
    // value expanded.
    const std::string xdg = fx.file(fx.home() / "Heruntergeladen/file.partial", 2 * day);
    fx.file(fx.home() / ".config/user-dirs.dirs", 0, "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");

    EXPECT_EQ(Cleanup::partialDownloads(Clock::now()), (Strings{upper, part, folder, xdg}));

    // The third argument has to be true before the downloads are looked at; with false the item is
    // missing although the files are there.
    const auto items = Cleanup::dynamicItems({}, {}, false, Clock::now());
    EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                             [](const Cleanup::Item& item) { return item.id == "partial-downloads"; }));
    const auto allowed = Cleanup::dynamicItems({}, {}, true, Clock::now());
    ASSERT_EQ(allowed.size(), 1u);
    EXPECT_EQ(allowed[0].id, "partial-downloads");
    EXPECT_EQ(allowed[0].removal, Cleanup::Removal::trash);
    EXPECT_EQ(allowed[0].paths.size(), 4u);
    EXPECT_FALSE(allowed[0].bytes);
    // The empty optional says that removeDynamic does not handle this trash item.
    EXPECT_FALSE(Cleanup::removeDynamic(allowed[0]));
}

TEST(CleanupPartialDownloads, ALinkedDownloadsFolderGivesNothing) {
    CleanupFixture fx;
    fx.file(fx.root() / "real/a.part", 2 * day);
    std::filesystem::create_directory_symlink(fx.root() / "real", fx.home() / "Downloads");
    EXPECT_TRUE(Cleanup::partialDownloads(Clock::now()).empty());
}

}  // namespace
}  // namespace cleanupOldLogsTest
