/*
 * Moves real files to the trash inside a temporary folder and checks the outcome from outside,
 * through the trash-list tool, the kept files and their permissions. The case with a second file
 * system works in a child process with mounts of its own. That child hands its findings back in a
 * report file, and its exit status 77 turns into a skip.
 */
#include "ChildProcess.hpp"
#include "Platform/Trash.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trashTest {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// What trash-list (trash-cli) says about the trash of a user with this data folder.
std::string trashList(const fs::path& home, const fs::path& dataHome) {
    // The paths stand between single quotes for the shell, so they may hold spaces but no single
    // quote.
    const std::string command =
        "HOME='" + home.string() + "' XDG_DATA_HOME='" + dataHome.string() + "' trash-list 2>/dev/null";
    std::string out;
    // If the pipe cannot be opened the text stays empty, and a count over it is 0.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(Trash, AnItemOnTheHomeFileSystemGoesToTheHomeTrashWithItsOriginalPath) {
    if (::system("command -v trash-list >/dev/null") != 0) GTEST_SKIP() << "trash-list is not installed";
    TestFolder folder;
    const fs::path home = folder / "home";
    const fs::path data = home / ".local/share";
    // This is the Trash folder below the data folder that trash-list is given later, so both look
    // at the same place.
    const Trash::Place place{data / "Trash", ::getuid()};
    const fs::path item = home / "Downloads/X.DMG";
    write(item, "first");
    const fs::path first = Trash::moveToTrash(item, place, std::time(nullptr));
    EXPECT_EQ(first, data / "Trash/files/X.DMG");
    // The same path is filled again while its first file lies in the trash. The second gets its
    // number after the whole name, extension included: X.DMG.2.
    write(item, "second");
    const fs::path second = Trash::moveToTrash(item, place, std::time(nullptr));
    EXPECT_EQ(second, data / "Trash/files/X.DMG.2");
    EXPECT_FALSE(fs::exists(item));

    const std::string listed = trashList(home, data);
    // The space before and the line end after the path tie the match to a whole path. Both entries
    // must therefore show the original X.DMG, not the numbered name.
    EXPECT_EQ(count(listed, " " + item.string() + "\n"), 2u) << listed;
    std::ifstream firstCopy(first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(firstCopy), {}), "first");
    EXPECT_EQ(fs::status(data / "Trash").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Trash, TheInfoFileEscapesThePath) {
    const std::string text = Trash::infoText("/home/u/a b%/ü.dmg", 0);
    // Slashes stay, the space and the percent sign become %20 and %25, and ü becomes its two UTF-8
    // bytes. The date line is cut off before comparing.
    EXPECT_EQ(text.substr(0, text.find("DeletionDate")), "[Trash Info]\nPath=/home/u/a%20b%25/%C3%BC.dmg\n");
}

// An ext4 image mounted in a mount namespace of a child: the trash of that file system
// is made at its top, 0700; one that is a link is refused and nothing moves. Needs root
// and a loop device.
TEST(Trash, AnotherFileSystemGetsItsOwnTrashAtItsTop) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    TestFolder folder;
    const fs::path image = folder / "disk.img";
    const fs::path top = folder / "mnt";
    fs::create_directories(top);
    const fs::path report = folder / "report";
    const int status = runInChild([&] {
        // Making every mount private keeps the mounts made below from spreading to the namespace
        // the child came from.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.ext4 -q '" + image.string() +
                                 "' 2>/dev/null && mount -o loop '" + image.string() + "' '" + top.string() +
                                 "' 2>/dev/null";
        if (::system(make.c_str()) != 0) return 77;
        // The report lies beside the mount point, not below it, so the parent can still read it
        // without the child's mount.
        std::ofstream out(report);
        const Trash::Place place{folder / "home/.local/share/Trash", ::getuid()};
        const std::string own = ".Trash-" + std::to_string(::getuid());
        write(top / "old.dmg", "old");
        const fs::path went = Trash::moveToTrash(top / "old.dmg", place, std::time(nullptr));
        struct stat st {};
        ::lstat((top / own).c_str(), &st);
        // The mask keeps the set-id and sticky bits as well, so "700" also says that none of them
        // is set.
        out << (went == top / own / "files/old.dmg") << " " << std::oct << (st.st_mode & 07777) << "\n";

        // The real trash gives up its name to a link. The link leads to a folder on the same file
        // system, so being a link is all that sets it apart.
        fs::rename(top / own, top / "moved-away");
        fs::create_directories(top / "elsewhere");
        fs::create_directory_symlink(top / "elsewhere", top / own);
        write(top / "second.dmg", "second");
        try {
            Trash::moveToTrash(top / "second.dmg", place, std::time(nullptr));
            out << "moved\n";
        } catch (const Trash::TrashError& e) {
            out << e.what() << "\n";
        }
        // Two ones mean that the file is still in its place and that nothing was written through
        // the link.
        out << fs::exists(top / "second.dmg") << fs::is_empty(top / "elsewhere") << "\n";
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no loop device or mount namespace here";
    ASSERT_EQ(status, 0);
    std::ifstream in(report);
    std::string made, refusal, left;
    std::getline(in, made);
    std::getline(in, refusal);
    std::getline(in, left);
    EXPECT_EQ(made, "1 700");
    EXPECT_EQ(refusal, (top / "second.dmg").string() + ": refused (" + (top / (".Trash-" + std::to_string(::getuid()))).string() +
                           " is a link, not a folder or not the user's)");
    EXPECT_EQ(left, "11");
}

}  // namespace
}  // namespace trashTest
