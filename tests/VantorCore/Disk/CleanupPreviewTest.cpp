/*
 * Runs the cleanup preview on real files in a temporary home folder and checks which items come
 * out, in which order and with which paths. Sizes are measured on disk, so the tests write whole
 * mebibytes and pass a floor of 20. The later tests feed the parts of the preview by hand: a
 * catalogue target with a set of running names, and a process table from which such names are
 * drawn.
 */
#include "TestFolder.hpp"
#include "VantorCore/Disk/CleanupCatalogue.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupRun.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cleanupPreviewTest {
namespace {

namespace fs = std::filesystem;

// Writes the bytes out in blocks of 1 << 20 instead of only setting a length, so the file really
// takes up the space that the preview measures.
void blob(const fs::path& file, int mebibytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'p');
    for (int i = 0; i < mebibytes; ++i) out << block;
}

std::vector<std::string> ids(const std::vector<Cleanup::Item>& items) {
    std::vector<std::string> out;
    for (const Cleanup::Item& item : items) out.push_back(item.id);
    return out;
}

// Points HOME at a fresh folder and clears XDG_CACHE_HOME, so that the cache folder is looked for
// in .cache below it. A test has to create this before it calls the preview. The member folder
// must stay declared before home, which is initialised from it.
struct Home {
    TestFolder folder;
    fs::path home = folder / "home";
    Home() {
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
    }
};

TEST(CleanupPreview, AnEmptyHomeGivesNothing) {
    Home h;
    fs::create_directories(h.home / "Library/Developer/Xcode/DerivedData");  // empty: no item
    EXPECT_TRUE(Cleanup::preview(VantorConfig{}, 20, false).empty());
}

// The Linux cache folder joins the item; a 5 MiB cache stays below the floor; equal
// sizes keep the catalogue's order.
TEST(CleanupPreview, ItemsAboveTheFloorLargestFirstInCatalogueOrderWhenEqual) {
    Home h;
    // Two folders of 21 MiB add up to one pip item of at least 42 MiB, which puts it first.
    // Homebrew and yarn tie at 21, and their order does not follow the order in which the files
    // are written here.
    blob(h.home / "Library/Caches/pip/a", 21);
    blob(h.home / ".cache/pip/b", 21);
    blob(h.home / ".cache/go-build/c", 5);
    blob(h.home / ".cache/yarn/d", 21);
    blob(h.home / "Library/Caches/Homebrew/e", 21);
    const std::vector<Cleanup::Item> items = Cleanup::preview(VantorConfig{}, 20, false);
    ASSERT_EQ(ids(items), (std::vector<std::string>{"pip-cache", "homebrew-cache", "yarn-cache"}));
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{(h.home / "Library/Caches/pip").string(),
                                                        (h.home / ".cache/pip").string()}));
    EXPECT_GE(*items[0].bytes, 42LL << 20);
    EXPECT_EQ(items[1].removal, Cleanup::Removal::contents);
    EXPECT_TRUE(items[1].recommended);
}

TEST(CleanupPreview, ACatalogueFolderThatIsALinkGivesNoItem) {
    Home h;
    // 21 MiB is above the floor, so the item is missing because of the link and not because of its
    // size.
    blob(h.folder / "other-disk/brew/e", 21);
    fs::create_directories(h.home / ".cache");
    fs::create_directory_symlink(h.folder / "other-disk/brew", h.home / ".cache/Homebrew");
    EXPECT_TRUE(Cleanup::preview(VantorConfig{}, 20, false).empty());
    // Nor does the run touch it.
    EXPECT_EQ(Cleanup::removePath((h.home / ".cache/Homebrew").string(), Cleanup::Removal::contents).failures,
              std::vector<std::string>{(h.home / ".cache/Homebrew").string() + ": refused (outside home or a link)"});
    EXPECT_TRUE(fs::exists(h.folder / "other-disk/brew/e"));
}

TEST(CleanupPreview, AHomeGivenThroughALinkStillListsItsCaches) {
    Home h;
    blob(h.home / ".npm/_cacache/x", 21);
    fs::create_directory_symlink(h.home, h.folder / "home-link");
    ::setenv("HOME", (h.folder / "home-link").c_str(), 1);
    const std::vector<Cleanup::Item> items = Cleanup::preview(VantorConfig{}, 20, false);
    ASSERT_EQ(ids(items), std::vector<std::string>{"npm-cache"});
    // The paths carry the resolved home folder, not the link that HOME names.
    EXPECT_EQ(items[0].paths, std::vector<std::string>{fs::canonical(h.home).string() + "/.npm/_cacache"});
}

TEST(CleanupPreview, TheFirstRunningBusyProgramInOrderIsNamed) {
    const Cleanup::Target& derived = Cleanup::targets().front();
    // One name is reported even when several programs from the set are running, and the English
    // and Russian texts are set together.
    Cleanup::Item item = Cleanup::item(derived, {"/h/x"}, {"xcodebuild", "swift-build", "bash"});
    EXPECT_EQ(item.skipped, "swift-build is running");
    EXPECT_EQ(item.skippedRu, "сейчас работает swift-build");
    item = Cleanup::item(derived, {"/h/x"}, {"bash"});
    EXPECT_FALSE(item.skipped);
    EXPECT_FALSE(item.skippedRu);
    // Building an item from a target measures nothing; the size is still absent here, while the
    // items from the preview above have one.
    EXPECT_FALSE(item.bytes);
    EXPECT_EQ(item.title, "Xcode DerivedData");
}

TEST(CleanupPreview, RunningNamesAreTheUsersOwnProcesses) {
    // Gives the command name, the executable path and argument zero separately, because each of
    // them can supply a different name for the same process.
    auto reading = [](std::int32_t pid, std::uint32_t uid, std::string comm, std::string path, std::string argumentZero) {
        ProcessReading r;
        r.pid = pid;
        r.uid = uid;
        r.name = r.commandName = std::move(comm);
        r.path = std::move(path);
        r.argumentZero = std::move(argumentZero);
        return r;
    };
    // Process 10 yields node from its path and npm from its other names, but not the full "npm
    // ci". Process 12 belongs to user 1000 as well and is left out as a kernel thread.
    ProcessMap table;
    table[10] = reading(10, 1000, "npm ci", "/usr/bin/node", "npm");
    table[11] = reading(11, 2000, "gradle", "/opt/gradle/bin/java", "/opt/gradle/bin/gradle");
    table[12] = reading(12, 1000, "kworker/0:1", "", "");
    table[12].kernelThread = true;
    EXPECT_EQ(Cleanup::runningNames(table, 1000), (std::set<std::string>{"node", "npm"}));
    EXPECT_EQ(Cleanup::runningNames(table, 2000), (std::set<std::string>{"gradle", "java"}));
}

// This test program runs under its own name; the kernel's name and the executable's
// base name are both among the running names.
TEST(CleanupPreview, RunningNamesHoldThisProgram) {
    const std::set<std::string> names = Cleanup::runningNames();
    // The name has 15 characters, the most that Linux keeps of a command name, so it arrives
    // uncut. Renaming the test program means changing it here.
    EXPECT_TRUE(names.contains("VantorCoreTests"));
    EXPECT_FALSE(names.contains(""));
}

}  // namespace
}  // namespace cleanupPreviewTest
