/*
 * Runs the folder walker over real trees made in a temporary folder and compares its sizes, locks
 * and lists with what was put there. A walker is built with its access, home, deadline, progress
 * and thread count; each walk then returns a tree, or nothing, and leaves the big files and
 * skipped folders in the walker. The trees cover hard links, symbolic links, very deep paths,
 * closed folders and a cancelled walk.
 */
#include "VantorCore/Disk/DiskWalker.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diskWalkerTest {

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MiB = 1'048'576;

// Reserves real blocks instead of just setting a length, because allocated space is what gets
// counted and a sparse file would hold almost none.
void fileOf(const fs::path& path, std::int64_t bytes) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    // posix_fallocate refuses a length of 0, so an empty file is only created. It returns its
    // error number directly, hence the comparison with 0.
    if (bytes > 0) {
        ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    }
    ::close(fd);
}

// Allocated bytes of everything but folders, each file once, as find counts them.
std::int64_t allocated(const fs::path& root) {
    // Prints device, inode and 512-byte blocks. Hard links to one file give identical lines, which
    // sort -u folds into one before awk adds them up.
    const std::string command = "find '" + root.string() +
                                "' -xdev ! -type d -printf '%D %i %b\\n' | sort -u | awk '{s+=$3*512} END{print s}'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    long long sum = -1;
    // An empty tree makes awk print a blank line, which also ends here. No folder has -1 bytes, so
    // a failed count cannot pass as a match.
    if (std::fscanf(pipe, "%lld", &sum) != 1) sum = -1;
    ::pclose(pipe);
    return sum;
}

// The deadline is an hour away and the default home does not exist, so neither a timeout nor a
// protected folder disturbs a test that does not ask for one.
DiskUsage::Walker walker(int threads, std::string home = "/nonexistent-home") {
    return DiskUsage::Walker({DiskUsage::Access{}, std::move(home),
                              std::chrono::steady_clock::now() + std::chrono::hours(1),
                              std::make_shared<DiskUsage::Progress>(), threads});
}

// A tree with wide and deep folders, small files, hard links, a link to a folder and a
// 200 MiB file.
void makeTree(const fs::path& root) {
    for (int i = 0; i < 40; ++i) {
        // Each of the 40 folders gets files of 0 to 29 blocks of 4096 bytes: 435 × 4096 =
        // 1,781,760 bytes, just under 2 MiB. The check on wide/w3 depends on this.
        for (int j = 0; j < 30; ++j) fileOf(root / ("wide/w" + std::to_string(i)) / ("f" + std::to_string(j)), 4096 * j);
    }
    fs::path deep = root / "deep";
    for (int i = 0; i < 30; ++i) {
        deep /= "level" + std::to_string(i);
        fileOf(deep / "data", MiB / 4);
    }
    fileOf(root / "big/one", 3 * MiB);
    fileOf(root / "big/video", 209'715'200);
    fileOf(root / "links/a/original", 2 * MiB);
    fs::create_directories(root / "links/b");
    // One file with three names, two of them under links. Linking does not create folders, so
    // links/b and wide/w3 must exist by now.
    fs::create_hard_link(root / "links/a/original", root / "links/b/second");
    fs::create_hard_link(root / "links/a/original", root / "wide/w3/third");
    // Following this link would count everything in wide twice.
    fs::create_directory_symlink(root / "wide", root / "links/to-wide");
}

}  // namespace

TEST(DiskWalker, CountsAllocatedBytesOnceAndTheSameWithAnyNumberOfThreads) {
    TestFolder folder;
    makeTree(folder.path());
    DiskUsage::Walker one = walker(1);
    const std::optional<DiskUsage::Node> single = one.walk(folder.path().string());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->bytes, allocated(folder.path()));
    EXPECT_EQ(single->name, folder.path().string());
    EXPECT_EQ(single->recentBytes, single->bytes);  // every file was made just now

    // The hard-linked file counts once: under exactly one of its three folders.
    const fs::path root = folder.path();
    int holders = 0;
    for (const DiskUsage::Node& child : single->children) {
        // The folder links holds nothing but this file, so it reaches 2 MiB only if the file is
        // counted there.
        if (child.path == (root / "links").string()) holders += child.bytes >= 2 * MiB ? 1 : 0;
        if (child.path == (root / "wide").string()) {
            // Here the mere presence of w3 counts: with its own files alone it is too small to be
            // listed, and it shows up only when the linked file is added to it.
            for (const DiskUsage::Node& w : child.children) holders += w.path == (root / "wide/w3").string() ? 1 : 0;
        }
    }
    EXPECT_EQ(holders, 1);

    ASSERT_EQ(one.bigFiles.size(), 1u);
    EXPECT_EQ(one.bigFiles[0].path, (root / "big/video").string());
    EXPECT_TRUE(one.skipped.empty());

    for (int threads : {2, 6, 0}) {  // 0: as many as the device serves well
        DiskUsage::Walker many = walker(threads);
        // Compares the whole tree, so the hard-linked file has to be credited to the same folder
        // whichever thread meets it first.
        EXPECT_EQ(many.walk(folder.path().string()), single) << threads;
        EXPECT_EQ(many.bigFiles, one.bigFiles);
    }
}

TEST(DiskWalker, NeverFollowsALinkAndKeepsOutOfProtectedFolders) {
    TestFolder folder;
    fileOf(folder / "home/Documents/letter", 2 * MiB);
    fileOf(folder / "home/work/x", 2 * MiB);
    fs::create_directory_symlink(folder / "home", folder / "link");
    const std::string home = (folder / "home").string();

    DiskUsage::Walker w = walker(3, home);
    // A link to a folder and a plain file are both refused as a starting point, and neither adds
    // to the skipped list checked below.
    EXPECT_FALSE(w.walk((folder / "link").string()));
    EXPECT_FALSE(w.walk((folder / "home/work/x").string()));
    const std::optional<DiskUsage::Node> node = w.walk(home);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->bytes, 2 * MiB);
    ASSERT_EQ(node->children.size(), 2u);
    // The locked folder stays in the tree with no bytes, and so comes after work with its 2 MiB.
    // The letter inside it is not counted.
    EXPECT_EQ(node->children[1].path, home + "/Documents");
    EXPECT_EQ(node->children[1].lock, DiskUsage::Lock::privacy);
    ASSERT_EQ(w.skipped.size(), 1u);
    EXPECT_EQ(w.skipped[0].name, "Documents");
}

TEST(DiskWalker, WalksBelowThePathLengthLimit) {
    TestFolder folder;
    // 1,000 levels of 20-letter names: far beyond PATH_MAX, made and removed by descriptor.
    const std::string name(20, 'n');
    // Every level's descriptor stays open until the cleanup, 1,001 in all, so the open-file limit
    // must leave room for them and for the walker's own.
    std::vector<int> fds{::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(::mkdirat(fds.back(), name.c_str(), 0755), 0);
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
    }
    const int leaf = ::openat(fds.back(), "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::posix_fallocate(leaf, 0, 2 * MiB), 0);
    ::close(leaf);

    DiskUsage::Walker w = walker(4);
    const std::optional<DiskUsage::Node> node = w.walk(folder.path().string());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->bytes, 2 * MiB);
    int depth = 0;
    // Each folder has a single child, so following the first one down counts the levels. The 2 MiB
    // leaf counts towards all of them, which keeps every level in the tree.
    for (const DiskUsage::Node* n = &*node; !n->children.empty(); n = &n->children.front()) ++depth;
    EXPECT_EQ(depth, 1000);

    ::unlinkat(fds.back(), "leaf", 0);
    // From the bottom up, as only an empty folder can be removed. It stops before index 0, the
    // test folder itself, which is merely closed.
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        ::close(fds[i]);
        ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);
}

TEST(DiskWalker, AnUnreadableFolderIsNotEntered) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TestFolder folder;
    fileOf(folder / "closed/x", MiB);
    ::chmod((folder / "closed").c_str(), 0);
    DiskUsage::Walker w = walker(2);
    const std::optional<DiskUsage::Node> node = w.walk(folder.path().string());
    ::chmod((folder / "closed").c_str(), 0755);
    // The permissions are restored before this first ASSERT, because a failing one leaves the test
    // at once and the folder would stay closed.
    ASSERT_TRUE(node);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0].lock, DiskUsage::Lock::noAccess);
    EXPECT_EQ(w.skipped.size(), 1u);
}

TEST(DiskWalker, ACancelledWalkStopsAtItsFirstLook) {
    TestFolder folder;
    for (int i = 0; i < 6000; ++i) fileOf(folder / ("many/f" + std::to_string(i)), 0);
    auto progress = std::make_shared<DiskUsage::Progress>();
    progress->cancel();
    DiskUsage::Walker w({DiskUsage::Access{}, "/nonexistent-home", std::chrono::steady_clock::now() + std::chrono::hours(1),
                         progress, 1});
    fileOf(folder / "small/one", 0);
    EXPECT_TRUE(w.walk((folder / "small").string()));  // under 5,000 entries: never looks
    EXPECT_FALSE(w.stopped());
    // A stopped walk still returns the part of the tree it has; only stopped() tells that it is
    // incomplete.
    EXPECT_TRUE(w.walk((folder / "many").string()));
    EXPECT_TRUE(w.stopped());
    EXPECT_GE(progress->files(), 5000);
    // The same call succeeded above. Once a walker has stopped, it starts no further walk.
    EXPECT_FALSE(w.walk((folder / "small").string()));
}

}  // namespace diskWalkerTest
