/*
 * Checks which entries of the user's private temporary folder are offered for cleanup and which of
 * them may be deleted. Each test builds a throwaway tree with CleanupFixture, gives entries an age
 * in seconds, and then asks the Cleanup functions. The folder comes from TMPDIR, which the tests
 * change in their own process, so a later call sees the value set last. Listing also takes the
 * paths of running executables, and removal checks every path again by itself instead of relying
 * on the list.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "ChildProcess.hpp"
#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cleanupTemporaryFilesTest {
namespace {

using Strings = std::vector<std::string>;
constexpr double day = CleanupFixture::day;

TEST(CleanupTemporaryFiles, OnlyTheUsersOwnPrivateFolderCounts) {
    CleanupFixture fx;
    const auto folder = fx.makeTemporaryFolder();
    // The canonical path is expected, so later comparisons with paths inside the folder don't fail
    // over a link on the way to it.
    EXPECT_EQ(Cleanup::temporaryFolder(), std::filesystem::canonical(folder).string());

    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(Cleanup::temporaryFolder()) << "not private";
    ::chmod(folder.c_str(), 0700);

    // Folders shared by all users and the root are refused even when TMPDIR names them outright.
    for (const std::string refused : {"/tmp", "/var/tmp", "/", ""}) {
        ::setenv("TMPDIR", refused.c_str(), 1);
        EXPECT_FALSE(Cleanup::temporaryFolder()) << refused;
    }
    ::chmod(fx.home().c_str(), 0700);
    ::setenv("TMPDIR", fx.home().c_str(), 1);
    // The home was set to 0700 just before, so its mode cannot be the reason for the refusal; the
    // same goes for the fixture root below.
    EXPECT_FALSE(Cleanup::temporaryFolder()) << "the home folder";
    ::chmod(fx.root().c_str(), 0700);
    ::setenv("TMPDIR", fx.root().c_str(), 1);
    EXPECT_FALSE(Cleanup::temporaryFolder()) << "above the home folder";
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(Cleanup::temporaryFolder());
    // Without an accepted folder the list is empty; no default such as /tmp is scanned instead.
    EXPECT_TRUE(Cleanup::oldTemporaryFiles(Clock::now(), {}).empty());
}

TEST(CleanupTemporaryFiles, ListsOldEntriesThatNothingUses) {
    CleanupFixture fx;
    const auto tmp = std::filesystem::canonical(fx.makeTemporaryFolder());
    // Four days is old enough to be listed, while the one hour of new.bin is not.
    const std::string oldFile = fx.file(tmp / "old.bin", 4 * day);
    fx.file(tmp / "new.bin", 3600);
    // Nine days would be old enough, so only the names can keep these three off the list.
    for (const char* name : {"com.apple.thing", ".hidden", "TemporaryItems"}) fx.file(tmp / name, 9 * day);
    // The link points at a file that is listed, yet the link itself must not appear.
    std::filesystem::create_symlink(oldFile, tmp / "link");

    // A folder a week old whose newest change lies two levels down stays; three levels down does not count.
    fx.file(tmp / "busy/a/recent", 3600);
    // Creating an entry renews the modification time of its folder, so ages are set only once the
    // contents exist.
    fx.setAge(tmp / "busy/a", 7 * day);
    fx.setAge(tmp / "busy", 7 * day);
    fx.file(tmp / "deep/a/b/recent", 3600);
    fx.setAge(tmp / "deep/a/b", 7 * day);
    fx.setAge(tmp / "deep/a", 7 * day);
    fx.setAge(tmp / "deep", 7 * day);

    // Only the first 500 names of a folder are looked at.
    const auto many = tmp / "many";
    // With 501 files exactly one lies beyond the limit. The next lines find the last one in
    // directory order and make it an hour old, so the folder still counts as a week old.
    for (int i = 0; i < 501; ++i) fx.file(many / ("f" + std::to_string(i)), 7 * day);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(many)) names.push_back(entry.path().string());
    fx.setAge(names.back(), 3600);  // readdir order is the listing order
    fx.setAge(many, 7 * day);

    // A running executable inside keeps the folder.
    fx.file(tmp / "runtime/bin/tool", 7 * day);
    // Every entry here is a week old; only the executable path passed to oldTemporaryFiles below
    // holds the folder back.
    fx.setAge(tmp / "runtime/bin", 7 * day);
    fx.setAge(tmp / "runtime", 7 * day);

    // A socket or a pipe inside: something still talks through it.
    fx.folder(tmp / "served");
    ::mkfifo((tmp / "served/pipe").c_str(), 0600);
    fx.setAge(tmp / "served/pipe", 7 * day);
    fx.setAge(tmp / "served", 7 * day);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (tmp / "sock").string();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // bind creates the socket's entry in the folder, so its age can be set only afterwards. The
    // descriptor stays open until the listing is done.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fx.setAge(socketPath, 7 * day);

    // The list of executables is handed in, so the test needs no real process for
    // runtime/bin/tool.
    const Strings found = Cleanup::oldTemporaryFiles(Clock::now(), {(tmp / "runtime/bin/tool").string()});
    ::close(sock);
    // Only three entries remain, in path order: deep, many, old.bin. The young, specially named,
    // linked, running and served ones are all absent.
    EXPECT_EQ(found, (Strings{(tmp / "deep").string(), (tmp / "many").string(), oldFile}));
}

TEST(CleanupTemporaryFiles, RemovesOnlyWhatLiesInsideTheTemporaryFolder) {
    CleanupFixture fx;
    const auto tmp = std::filesystem::canonical(fx.makeTemporaryFolder());
    const std::string gone = fx.file(tmp / "gone.bin", 4 * day);
    fx.file(tmp / "tree/a/b", 4 * day);
    // The link sits inside a tree that will be removed; the folder it points to must survive.
    std::filesystem::create_directory_symlink(fx.canary(), tmp / "tree/to-canary");
    std::filesystem::create_directory_symlink(tmp, fx.root() / "tmp-link");
    fx.file(tmp / "named-through-link", 4 * day);
    // This path leads to a file that really is in the temporary folder, but its text starts
    // outside and passes a link, so it is refused.
    const std::string throughLink = (fx.root() / "tmp-link/named-through-link").string();
    const std::string outside = fx.canary() / "keep";

    Cleanup::Item item;
    item.id = "temp-files";
    item.paths = {gone, (tmp / "tree").string(), throughLink, outside, (tmp / "missing").string()};
    const auto errors = Cleanup::removeDynamic(item);
    ASSERT_TRUE(errors);
    // Failures follow the order of item.paths, and one refused path doesn't stop the others. A
    // missing entry gets the same text as one outside.
    EXPECT_EQ(errors->failures, (Strings{throughLink + ": refused (not in the temporary folder)",
                                outside + ": refused (not in the temporary folder)",
                                (tmp / "missing").string() + ": refused (not in the temporary folder)"}));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_FALSE(std::filesystem::exists(tmp / "tree"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "named-through-link"));
    EXPECT_TRUE(std::filesystem::exists(fx.canary() / "keep"));

    ::unsetenv("TMPDIR");
    item.paths = {(tmp / "named-through-link").string()};
    // With TMPDIR unset no path counts as inside, not even one that lay in the accepted folder a
    // moment ago.
    EXPECT_EQ(Cleanup::removeDynamic(item).value().failures, Strings{item.paths[0] + ": refused (not in the temporary folder)"});
}

TEST(CleanupTemporaryFiles, AFolderWhoseProgramRunsStays) {
    CleanupFixture fx;
    const auto tmp = std::filesystem::canonical(fx.makeTemporaryFolder());
    const auto program = tmp / "tool/bin/sleeper";
    std::filesystem::create_directories(program.parent_path());
    // A copy of sleep gives a real program whose executable path lies inside the temporary folder.
    std::filesystem::copy_file("/bin/sleep", program);
    fx.setAge(program, 5 * day);
    fx.setAge(program.parent_path(), 5 * day);
    fx.setAge(tmp / "tool", 5 * day);
    // execl returns only on failure, so the 1 is the exit status of a child that could not start
    // the program.
    ChildGuard child = startChild([&] {
        ::execl(program.c_str(), "sleeper", "30", nullptr);
        return 1;
    });
    Strings inUse;
    // The child may not have reached execl yet, so the list is polled up to 100 times, 50 ms
    // apart, about 5 seconds in all.
    for (int i = 0; i < 100; ++i) {
        inUse = Cleanup::runningExecutables();
        if (std::find(inUse.begin(), inUse.end(), program.string()) != inUse.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The listing must happen before the kill, while the program still runs.
    const Strings found = Cleanup::oldTemporaryFiles(Clock::now(), inUse);
    ::kill(child, SIGKILL);
    waitChild(child);
    EXPECT_NE(std::find(inUse.begin(), inUse.end(), program.string()), inUse.end());
    EXPECT_EQ(found, Strings{});
    // The same folder without the list of executables is offered, which shows that its age was
    // sufficient and only the running program kept it.
    EXPECT_EQ(Cleanup::oldTemporaryFiles(Clock::now(), {}), Strings{(tmp / "tool").string()});
}

TEST(CleanupTemporaryFiles, NewestChangeLooksAsDeepAsAsked) {
    CleanupFixture fx;
    fx.file(fx.root() / "t/a/b/c", 3600);
    fx.setAge(fx.root() / "t/a/b", 5 * day);
    fx.setAge(fx.root() / "t/a", 5 * day);
    fx.setAge(fx.root() / "t", 5 * day);
    const auto age = [](Date date) { return Clock::secondsBetween(date, Clock::now()); };
    // Depth 2 from t reaches a and b, both 5 days old; depth 3 also reaches the file c, an hour
    // old. The 10 seconds allow for the time the test takes.
    EXPECT_NEAR(age(Cleanup::newestChange((fx.root() / "t").string(), 2)), 5 * day, 10);
    EXPECT_NEAR(age(Cleanup::newestChange((fx.root() / "t").string(), 3)), 3600, 10);
    // A missing path gives a date more than 50 years back, so it never passes for a recent change.
    EXPECT_LT(Cleanup::newestChange((fx.root() / "missing").string(), 2), Clock::now() - std::chrono::hours(24 * 365 * 50));
}

}  // namespace
}  // namespace cleanupTemporaryFilesTest
