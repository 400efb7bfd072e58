/*
 * Checks that TreeRemover deletes a tree below a given root without following links, leaving the
 * root or crossing into another mounted file system. Success is an empty list of texts, and each
 * refusal adds one text with the full path. The canary folder of the fixture stands for data that
 * must survive every removal.
 */
#include "Platform/TreeRemover.hpp"

#include "ChildProcess.hpp"
#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

namespace cleanupTreeRemovalTest {
namespace {

using Strings = std::vector<std::string>;

TEST(CleanupTreeRemoval, RemovesLinksAsThemselvesAndRefusesToClimbOut) {
    CleanupFixture fx;
    const auto root = fx.root() / "root";
    fx.file(root / "tree/a/b/file");
    std::filesystem::create_directory_symlink(fx.canary(), root / "tree/a/to-canary");
    // A hard link is a second name for the same file: deleting it must leave the content under the
    // other name untouched.
    std::filesystem::create_hard_link(fx.canary() / "keep", root / "tree/hard");
    std::filesystem::create_directory_symlink(fx.canary(), root / "linked");

    EXPECT_EQ(TreeRemover::removeTree(root.string(), "tree").texts(), Strings{});
    EXPECT_FALSE(std::filesystem::exists(root / "tree"));
    // A link on the way is not followed, so nothing beyond it is reached.
    EXPECT_FALSE(TreeRemover::removeTree(root.string(), "linked/keep").texts().empty());
    // The climb out of the root is refused before anything is touched, and the text names the
    // resolved path without the dots.
    EXPECT_EQ(TreeRemover::removeTree(root.string(), "../canary").texts(),
              Strings{(root.parent_path() / "canary").string() + ": refused (outside home or a link)"});
    // A link as the last part of the path is itself removed, unlike a link on the way.
    EXPECT_EQ(TreeRemover::removeTree(root.string(), "linked").texts(), Strings{});
    EXPECT_FALSE(std::filesystem::is_symlink(root / "linked"));
    // The content is read, not just the existence checked, because emptying the file through the
    // hard link would leave the name in place.
    std::ifstream keep(fx.canary() / "keep");
    std::string text;
    keep >> text;
    EXPECT_EQ(text, "canary");
}

TEST(CleanupTreeRemoval, LeavesAnotherFileSystemAlone) {
    CleanupFixture fx;
    const auto root = fx.root() / "root";
    fx.file(root / "tree/file");
    std::filesystem::create_directories(root / "tree/mnt");
    // 0: as expected; 2: no mount namespace of our own here.
    ChildGuard child = startChild([&] {
        // Making the mounts private keeps the tmpfs from spreading back to the parent's namespace,
        // and it disappears when the child ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", (root / "tree/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
            return 2;
        CleanupFixture::file(root / "tree/mnt/inside", 0, "kept");
        // The removal has to run in the child, since only its namespace sees the mount. A failed
        // check there wouldn't reach the test's parent process, so the result travels as the exit
        // status.
        const Strings errors = TreeRemover::removeTree(root.string(), "tree").texts();
        const bool right = errors == Strings{(root / "tree/mnt").string() + ": a mount point, left alone"} &&
                           std::filesystem::exists(root / "tree/mnt/inside") && !std::filesystem::exists(root / "tree/file");
        return right ? 0 : 1;
    });
    const int status = waitChild(child);
    // Creating a mount namespace needs privileges that a build machine may not grant, so this case
    // is skipped, not failed.
    if (status == 2) GTEST_SKIP() << "cannot mount a tmpfs in a namespace of its own here";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace cleanupTreeRemovalTest
