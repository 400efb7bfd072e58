/*
 * Runs the du command on folders built for each test and checks its text, its JSON and its exit
 * status. The expected total comes from find, a second way of measuring the same tree. The growth
 * test also calls the disk history code in this process to plant an old snapshot, which the
 * program started afterwards has to find. Tests that need root or a certain file system skip
 * themselves elsewhere.
 */
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace duCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;
constexpr std::int64_t MiB = 1'048'576;

// Creates the parent folders too, so callers can name a deep path directly. A failed ASSERT here
// leaves only this helper; the calling test runs on.
void fileOf(const fs::path& path, std::int64_t bytes) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // posix_fallocate reserves real disk blocks without writing the data, so a 512 MiB file is
    // quick to make and still counts in full. It rejects a length of zero, so an empty file skips
    // it. It returns the error number itself, hence the comparison with 0.
    if (bytes > 0) {
        ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    }
    ::close(fd);
}

// Returns standard output only. The command's exit status is dropped, and a pipe that can't be
// opened gives the same empty text as a command that prints nothing.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

// A tree with many folders and files, hard links and a link that must not be followed.
void makeTree(const fs::path& root) {
    // Makes 400 small files: 20 folders with four subfolders of five files each, from 1000 to
    // 20000 bytes. For example, j = 6 puts f6 with 7000 bytes into e2.
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) fileOf(root / ("d" + std::to_string(i)) / ("e" + std::to_string(j % 4)) / ("f" + std::to_string(j)), 1000 * (j + 1));
    }
    fileOf(root / "media/film", 512 * MiB);
    fileOf(root / "media/other", 300 * MiB);
    // Hard links need an existing target and an existing parent folder, so these come after the
    // film and after the loop that made d1 and d7/e2.
    fs::create_hard_link(root / "media/film", root / "d1/film-again");
    fs::create_hard_link(root / "media/film", root / "d7/e2/film-third");
    fs::create_directory_symlink("/usr", root / "usr-link");
}

}  // namespace

TEST(DuCommand, TheRootHoldsEveryFileOnceAndTheJsonDoesNotChange) {
    TestFolder folder;
    makeTree(folder.path());
    const std::string root = folder.path().string();
    // Prints device, inode and 512-byte blocks for everything but folders. Links to one file print
    // identical lines, so sort -u keeps one of them before awk adds up the bytes.
    const std::string expected = shell("find '" + root +
                                       "' -xdev ! -type d -printf '%D %i %b\\n' | sort -u | awk '{s+=$3*512} END{print s}'");
    const auto ran = runTavvan({"du", root, "--json"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const nlohmann::json report = nlohmann::json::parse(ran.out);
    const double gib = static_cast<double>(std::stoll(expected)) / 1073741824.0;
    // Three links of the 512 MiB film count once: 0.8 GB, not 1.8.
    EXPECT_NEAR(report["scanned"]["size_gb"].get<double>(), gib, 0.05);
    // Checks the find figure itself against the known tree: 512 + 300 MiB is 0.79 GB, and the
    // small files add a little. Without this, a wrong figure from find could go unnoticed.
    EXPECT_NEAR(gib, 0.8, 0.05);
    EXPECT_EQ(report["scanned"]["path"], root);

    // The same answer every time, whatever the threads did.
    for (int i = 0; i < 10; ++i) {
        const auto again = runTavvan({"du", root, "--json"});
        // Both sides are copies, so the fields erased below stay in the first report for the next
        // round.
        nlohmann::json a = nlohmann::json::parse(again.out), b = report;
        for (nlohmann::json* r : {&a, &b}) {
            // The duration and the time of the scan differ between runs by nature.
            r->erase("seconds");
            r->erase("scanned_at");
            r->erase("volume");  // its free space moves with everything else on the machine
        }
        EXPECT_EQ(a, b) << i;
    }
}

TEST(DuCommand, TextReportOfAFolder) {
    TestFolder folder;
    fileOf(folder / "a/x", 3 * MiB);
    fileOf(folder / "b/y", 2 * MiB);
    fileOf(folder / "tiny/z", 4096);
    const std::string root = folder.path().string();
    const auto ran = runTavvan({"du", root});
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::istringstream lines(ran.out);
    std::string line;
    std::getline(lines, line);
    // The figures in the first line depend on the machine, so only the fixed words are compared.
    EXPECT_NE(line.find(" used of "), std::string::npos) << line;
    EXPECT_NE(line.find(" · scanned in "), std::string::npos) << line;
    // Below a gigabyte, megabytes.
    std::getline(lines, line);
    EXPECT_EQ(line, "  3.0 MB     " + root + "/a");
    std::getline(lines, line);
    EXPECT_EQ(line, "  2.0 MB     " + root + "/b");
    // Nothing grew by 500 MiB: no growth heading; no advice says so.
    std::getline(lines, line);
    // The advice follows b directly, which also shows that the 4 KiB folder got no line of its
    // own.
    EXPECT_EQ(line, "Advice: nothing to suggest.");
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST(DuCommand, AnUnknownVolumeListsTheDisks) {
    const auto ran = runTavvan({"du", "--volume", "nope"});
    EXPECT_EQ(ran.status, 2);
    // Only the beginning is compared, because the list of disks depends on the machine.
    EXPECT_TRUE(ran.out.starts_with("No mounted disk named nope. Disks: ")) << ran.out;
    EXPECT_EQ(ran.err, "");
}

TEST(DuCommand, AFolderThatIsNotThereIsNamedAndNotScanned) {
    TestFolder home;
    const std::string gone = (home / "gone").string();
    // The second item is the path the message must show. For "~/gone" that is the path with the
    // home folder filled in, not the text as typed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"du", gone}, gone},
        {{"du", gone, "--json"}, gone},
        {{"du", "~/gone", "--timeout", "30"}, home.path().string() + "/gone"},
    };
    for (const auto& [arguments, shown] : cases) {
        const auto ran = runTavvan(arguments, {{"HOME", home.path().string()}});
        EXPECT_EQ(ran.status, 2) << arguments[1];
        EXPECT_EQ(ran.out, "No such folder: " + shown + "\n");
        EXPECT_EQ(ran.err, "");
    }
}

TEST(DuCommand, WhatIsNotAFolderIsNamedAndNotScanned) {
    TestFolder home;
    fileOf(home / "notes.txt", 4096);
    // A symbolic link can be made without its target. It exists as a link, so the message must be
    // "Not a folder" and not "No such folder".
    fs::create_symlink(home / "gone", home / "dangling");
    fs::create_symlink(home / "notes.txt", home / "to-notes");
    for (const std::string& path : {(home / "notes.txt").string(), (home / "dangling").string(),
                                   (home / "to-notes").string(), std::string("/dev/null")}) {
        for (const bool json : {false, true}) {
            std::vector<std::string> arguments = {"du", path};
            if (json) arguments.push_back("--json");
            const auto ran = runTavvan(arguments, {{"HOME", home.path().string()}});
            EXPECT_EQ(ran.status, 2) << path << (json ? " --json" : "");
            EXPECT_EQ(ran.out, "Not a folder: " + path + "\n");
            EXPECT_EQ(ran.err, "");
        }
    }
    // A link to a folder is the folder.
    fileOf(home / "real/inside", 2 * MiB);
    // Unlike the /usr link inside the tree above, this link is the argument itself, so it is
    // followed.
    fs::create_directory_symlink(home / "real", home / "to-real");
    const auto linked = runTavvan({"du", (home / "to-real").string(), "--json"}, {{"HOME", home.path().string()}});
    EXPECT_EQ(linked.status, 0) << linked.out;
}

TEST(DuCommand, AnUnreadableFolderIsMarked) {
    // Only root can switch to another user here, and root itself would be able to read the closed
    // folder. An empty answer from the shell means setpriv is not installed.
    if (::geteuid() != 0 || shell("command -v setpriv").empty()) GTEST_SKIP() << "needs root and setpriv";
    TestFolder folder;
    fileOf(folder / "closed/secret", 2 * MiB);
    fileOf(folder / "open/file", 2 * MiB);
    // The other user must be able to enter the top folder and "open", so that "closed", left to
    // its owner alone, is what it can't read.
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder / "open", fs::perms::all);
    fs::permissions(folder / "closed", fs::perms::owner_all);
    // Goes through the shell helper because setpriv has to start the program. Only standard output
    // comes back, so the marker is searched for there.
    const std::string out = shell("setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent " +
                                  std::string(TAVVAN_BINARY) + " du '" + folder.path().string() + "'");
    EXPECT_NE(out.find(folder.path().string() + "/closed [noAccess]"), std::string::npos) << out;
}

TEST(DuCommand, GrowthSinceTheScanOfAWeekAgo) {
    // The scanned volume is the startup one: its home and /opt when on the root file system.
    TestFolder home;
    fileOf(home / "old/data", 2 * MiB);
    const std::string h = home.path().string();
    struct stat root {}, here {};
    // Equal device numbers mean one file system. On another one, the growth in the home folder
    // would not belong to the volume being scanned.
    if (::stat("/", &root) != 0 || ::stat(h.c_str(), &here) != 0 || root.st_dev != here.st_dev) {
        GTEST_SKIP() << "the temporary folder is not on the root file system";
    }
    // A snapshot dated a week back, then 600 MiB more in a new folder.
    DiskUsage::Report before;
    // The snapshot is written by hand, not scanned: 200 MiB for the root and 100 MiB for the home
    // folder, with no entry for "new". The 600 MiB added below then count as growth and exceed the
    // 500 MiB a folder needs to be reported.
    before.volume.path = "/";
    before.accessKey = "-";
    before.root = DiskUsage::Node{"Mac", "/", 200 * MiB, 0, {DiskUsage::Node{"h", h, 100 * MiB, 1, {}, std::nullopt, true, 0}},
                                  std::nullopt, true, 0};
    // Has to be stored before the program starts, since the program compares its scan with the
    // history it finds.
    DiskHistory::recordSnapshot(before, Clock::now() - std::chrono::hours(24 * 7), VantorStore::directory());
    fileOf(home / "new/grown", 600 * MiB);
    // No folder is given, so the whole startup volume is scanned, and the time limit leaves room
    // for that.
    const auto ran = runTavvan({"du", "--timeout", "120"}, {{"HOME", h}});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Grew since the scan of "), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find(h + "/new"), std::string::npos) << ran.out;
}

}  // namespace duCommandTest
