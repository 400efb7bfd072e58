#include "ChildProcess.hpp"
#include "OwnMountNamespace.hpp"
#include "Platform/TreeRemover.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace treeRemoverTest {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A home folder with a cache, and canaries outside it that no removal may touch.
struct Fixture {
    TestFolder folder;
    fs::path home = folder / "home";
    fs::path cache = home / "cache";
    fs::path canary = folder / "canary";

    Fixture() {
        write(canary / "keep/inner.txt", "inner canary");
        write(canary / "file.txt", "file canary");
        write(cache / "a/b/c.bin", std::string(70000, 'c'));
        write(cache / ".hidden", "h");
    }
    void expectCanariesWhole() const {
        EXPECT_EQ(contentOf(canary / "keep/inner.txt"), "inner canary");
        EXPECT_EQ(contentOf(canary / "file.txt"), "file canary");
    }
};

TEST(TreeRemover, LinksInsideTheCacheGoAsLinksAndTheFolderStays) {
    Fixture f;
    fs::create_directory_symlink(f.canary / "keep", f.cache / "to-canary");
    fs::create_symlink(f.canary / "file.txt", f.cache / "a/to-file");
    fs::create_hard_link(f.canary / "file.txt", f.cache / "a/b/hard");
    EXPECT_EQ(TreeRemover::removeContents(f.home, "cache").texts(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(f.cache));
    EXPECT_TRUE(fs::is_empty(f.cache));
    f.expectCanariesWhole();
    EXPECT_EQ(fs::hard_link_count(f.canary / "file.txt"), 1u);
}

TEST(TreeRemover, ATreeGoesWholeAndALinkAsItself) {
    Fixture f;
    fs::create_directory_symlink(f.canary, f.home / "linked");
    EXPECT_EQ(TreeRemover::removeTree(f.home, "linked").texts(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.home / "linked")));
    EXPECT_EQ(TreeRemover::removeTree(f.home, "cache/a").texts(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(f.cache / "a"));
    EXPECT_TRUE(fs::exists(f.cache / ".hidden"));
    EXPECT_EQ(TreeRemover::removeTree(f.home, "cache/missing").texts(), std::vector<std::string>{});
    f.expectCanariesWhole();
}

// A wide folder is removed by several threads at once: everything in it goes, folders
// within folders too, and links to the canary go as links.
TEST(TreeRemover, AWideTreeGoesWholeThroughSeveralThreads) {
    Fixture f;
    for (int d = 0; d < 70; ++d) {
        for (int i = 0; i < 40; ++i) write(f.cache / "wide" / ("d" + std::to_string(d)) / ("f" + std::to_string(i)), "x");
        fs::create_directory_symlink(f.canary / "keep", f.cache / "wide" / ("link" + std::to_string(d)));
        write(f.cache / "wide" / ("file" + std::to_string(d)), "y");
    }
    EXPECT_EQ(TreeRemover::removeTree(f.home, "cache/wide").texts(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(f.cache / "wide"));
    EXPECT_TRUE(fs::exists(f.cache / "a/b/c.bin"));
    f.expectCanariesWhole();
}

TEST(TreeRemover, AWayThroughALinkIsRefused) {
    Fixture f;
    fs::create_directory_symlink(f.canary, f.home / "linked");
    const std::string where = (f.home / "linked/keep").string();
    EXPECT_EQ(TreeRemover::removeContents(f.home, "linked/keep").texts(),
              std::vector<std::string>{where + ": refused (outside home or a link)"});
    EXPECT_EQ(TreeRemover::removeTree(f.home, "linked/keep").texts(),
              std::vector<std::string>{where + ": refused (outside home or a link)"});
    EXPECT_FALSE(TreeRemover::removeTree(f.home, "../canary").texts().empty());
    f.expectCanariesWhole();
}

// Reasons are English whatever the locale says.
TEST(TreeRemover, ReasonsAreTheCLocaleTexts) {
    EXPECT_EQ(TreeRemover::reason(EACCES), "Permission denied");
    EXPECT_EQ(TreeRemover::reason(ENOTEMPTY), "Directory not empty");
}

// A file system mounted inside the cache is not entered: its files stay byte for byte.
// Runs in a child with a mount namespace of its own; skipped where that is not allowed.
TEST(TreeRemover, AFileSystemMountedInsideStays) {
    Fixture f;
    fs::create_directories(f.cache / "mnt");
    const fs::path report = f.folder / "report";
    const int status = runInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0) return 77;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (::mount("tmpfs", (f.cache / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
        // Siblings enough for several threads to share the folder: the failure is still
        // reported once.
        for (int i = 0; i < 100; ++i) write(f.cache / ("s" + std::to_string(i)) / "f", "s");
        write(f.cache / "mnt/data.txt", "on another file system");
        std::ofstream out(report);
        for (const std::string& error : TreeRemover::removeContents(f.home, "cache").texts()) out << error << "\n";
        out << "left:" << contentOf(f.cache / "mnt/data.txt") << "\n";
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(contentOf(report),
              (f.cache / "mnt").string() + ": a mount point, left alone\nleft:on another file system\n");
    EXPECT_FALSE(fs::exists(f.cache / "a"));
}

// Every kind of mount point inside the cache stays as it is and is reported, never
// entered nor emptied: a folder of the same file system bound there (a bind mount shares
// the device number of what is around it), a single file bound over a name, and a
// tmpfs. Emptying the cache, removing the folder around the mount point and removing
// the mount point itself all leave it with the folders that lead to it; everything
// else goes, and the canaries bound into the cache stay byte for byte. Each kind runs in
// a child with a mount namespace of its own.
TEST(TreeRemover, EveryKindOfMountPointInsideStaysAndIsReported) {
    struct Case {
        std::string kind;
        bool folder;              // a folder stands at the mount point (else a file)
        const char* source;       // what is mounted there: a canary, or a tmpfs when null
        std::string seen;         // the file read through the mount point, relative to it
        std::string expected;     // its content
    };
    const std::vector<Case> cases{
        {"a bound folder of the same file system", true, "keep", "inner.txt", "inner canary"},
        {"a bound single file", false, "file.txt", "", "file canary"},
        {"a tmpfs", true, nullptr, "data.txt", "on a tmpfs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Fixture f;
        const fs::path point = f.cache / "deep/er";
        if (c.folder) fs::create_directories(point);
        else write(point, "placeholder");
        write(f.cache / "deep/beside.txt", "goes");
        const fs::path report = f.folder / "report";
        std::string refusal;
        const int status = runInOwnMountNamespace(
            [&] {
                const int mounted = c.source ? ::mount((f.canary / c.source).c_str(), point.c_str(), nullptr, MS_BIND, nullptr)
                                             : ::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m");
                if (mounted != 0) return 2;
                if (!c.source) write(point / c.seen, c.expected);
                std::ofstream out(report);
                for (const TreeRemover::Outcome& left :
                     {TreeRemover::removeContents(f.home, "cache"), TreeRemover::removeTree(f.home, "cache/deep"),
                      TreeRemover::removeTree(f.home, "cache/deep/er")}) {
                    out << "failures " << left.failures.size() << ", left";
                    for (const std::string& p : left.mountPoints) out << " " << p;
                    out << "\n";
                }
                out << "seen: " << contentOf(c.seen.empty() ? point : point / c.seen) << "\n";
                out << "gone: " << !fs::exists(f.cache / "a") << !fs::exists(f.cache / ".hidden")
                    << !fs::exists(f.cache / "deep/beside.txt") << "\n";
                return 0;
            },
            refusal);
        if (status == noMountNamespace) GTEST_SKIP() << refusal;
        ASSERT_EQ(status, 0);
        const std::string left = "failures 0, left " + point.string() + "\n";
        EXPECT_EQ(contentOf(report), left + left + left + "seen: " + c.expected + "\ngone: 111\n");
        f.expectCanariesWhole();
    }
}

// A folder of the cache is swapped with a link to the canary over and over while the
// cache is emptied: the removal meets the link as a link every time.
TEST(TreeRemover, AFolderSwappedForALinkMeanwhileCostsTheCanaryNothing) {
    Fixture f;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const fs::path sub = f.cache / "sub";
        const fs::path link = f.cache / "sublink";
        const fs::path staging = f.cache / "staging";
        std::error_code ec;
        while (!stop) {
            // Made under a name that is never a link, then put in place.
            if (!fs::exists(fs::symlink_status(sub))) {
                fs::create_directories(staging / "deeper", ec);
                std::ofstream(staging / "deeper/x") << "x";
                fs::rename(staging, sub, ec);
            }
            fs::create_directory_symlink(f.canary, link, ec);
            ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    });
    for (int run = 0; run < 200; ++run) TreeRemover::removeContents(f.home, "cache");
    stop = true;
    swapper.join();
    f.expectCanariesWhole();
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(f.canary), fs::recursive_directory_iterator()), 3);
}

}  // namespace
}  // namespace treeRemoverTest
