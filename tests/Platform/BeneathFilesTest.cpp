#include "Platform/BeneathFiles.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using BeneathFiles::BeneathError;
using BeneathFiles::Descriptor;
using BeneathFiles::Folder;

std::string contentOf(const Descriptor& fd) {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// The errno a call ends with; 0 when it does not throw.
template <class F> int errorOf(F&& call) {
    try {
        call();
        return 0;
    } catch (const BeneathError& e) {
        return e.code;
    }
}

// root/ holds a/x, a folder d, a pipe, a link "up" to a folder outside, a link "end" to
// a file outside and a link "inner" to a/x; outside/ holds the file the links reach.
struct LinkedTree {
    TestFolder top;
    fs::path root = top / "root";
    fs::path outside = top / "outside";
    LinkedTree() {
        fs::create_directories(root / "a");
        fs::create_directories(root / "d");
        fs::create_directories(outside);
        writeFile(root / "a/x", "inside");
        writeFile(outside / "secret", "outside");
        fs::create_symlink(outside, root / "up");
        fs::create_symlink(outside / "secret", root / "end");
        fs::create_symlink("a/x", root / "inner");
        ::mkfifo((root / "pipe").c_str(), 0600);
    }
};

TEST(BeneathFiles, ReadsOnlyRegularFilesReachedWithoutLinks) {
    LinkedTree tree;
    Folder folder(tree.root);
    struct Case {
        std::string path;
        int error;  // 0: opens and reads "inside"
    };
    const Case cases[] = {
        {"a/x", 0},
        {"a//x", 0},
        {"./a/./x", 0},
        {"up/secret", ELOOP},        // a link in the middle
        {"end", ELOOP},              // a link at the end
        {"inner", ELOOP},            // even one that stays inside
        {"a/../a/x", EXDEV},         // ".." is never taken
        {"../outside/secret", EXDEV},
        {(tree.outside / "secret").string(), EXDEV},  // absolute
        {std::string("a/x\0y", 5), EXDEV},
        {"", ENOENT},
        {"missing", ENOENT},
        {"a/missing/x", ENOENT},
        {"d", EINVAL},               // a folder
        {"pipe", EINVAL},            // refused without waiting for a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.error == 0) {
            EXPECT_EQ(contentOf(folder.openForReading(c.path)), "inside");
        } else {
            EXPECT_EQ(errorOf([&] { folder.openForReading(c.path); }), c.error);
        }
    }
}

TEST(BeneathFiles, GivesTheTargetOfALinkAtTheEndOnly) {
    LinkedTree tree;
    Folder folder(tree.root);
    EXPECT_EQ(folder.linkTarget("end"), (tree.outside / "secret").string());
    EXPECT_EQ(folder.linkTarget("inner"), "a/x");
    EXPECT_EQ(folder.linkTarget("up"), tree.outside.string());
    EXPECT_EQ(folder.linkTarget("a/x"), std::nullopt);
    EXPECT_EQ(folder.linkTarget("d"), std::nullopt);
    EXPECT_EQ(errorOf([&] { folder.linkTarget("up/secret"); }), ELOOP);
    EXPECT_EQ(errorOf([&] { folder.linkTarget("missing"); }), ENOENT);
    EXPECT_EQ(errorOf([&] { folder.linkTarget("../root/end"); }), EXDEV);

    // A target longer than a first guess of its size is read whole.
    std::string longTarget(3000, 'q');
    fs::create_symlink(longTarget, tree.root / "long");
    EXPECT_EQ(folder.linkTarget("long"), longTarget);
}

TEST(BeneathFiles, CreatesFilesAndTheirFoldersBeneathTheRoot) {
    LinkedTree tree;
    Folder folder(tree.root);
    {
        Descriptor out = folder.createForWriting("new/deeper/file.txt", 0600, 0700);
        ASSERT_EQ(::write(out.get(), "hello", 5), 5);
    }
    EXPECT_EQ(contentOf(tree.root / "new/deeper/file.txt"), "hello");
    EXPECT_EQ(fs::status(tree.root / "new/deeper/file.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(tree.root / "new").permissions() & fs::perms::all, fs::perms::owner_all);

    // An existing file is emptied before it is written again.
    { Descriptor out = folder.createForWriting("a/x"); }
    EXPECT_EQ(contentOf(tree.root / "a/x"), "");

    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"up/planted", ELOOP},        // a linked folder on the way
        {"up/sub/planted", ELOOP},    // and no folder made through it
        {"end", ELOOP},               // a link at the end is not written through
        {"../outside/planted", EXDEV},
        {(tree.outside / "planted").string(), EXDEV},
        {"d", EISDIR},
        {"a/x/below", ENOTDIR},
        {"pipe", ENXIO},              // no reader: refused at once
        {"/", EXDEV},
        {"./", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf([&] { folder.createForWriting(c.path); }), c.error);
    }
    EXPECT_EQ(contentOf(tree.outside / "secret"), "outside");
    EXPECT_FALSE(fs::exists(tree.outside / "planted"));
    EXPECT_FALSE(fs::exists(tree.outside / "sub"));
}

TEST(BeneathFiles, AFileReplacedByALinkIsNeverFollowed) {
    LinkedTree tree;
    Folder folder(tree.root);
    ASSERT_EQ(contentOf(folder.openForReading("a/x")), "inside");

    fs::remove(tree.root / "a/x");
    fs::create_symlink(tree.outside / "secret", tree.root / "a/x");
    EXPECT_EQ(errorOf([&] { folder.openForReading("a/x"); }), ELOOP);
    EXPECT_EQ(errorOf([&] { folder.createForWriting("a/x"); }), ELOOP);
    EXPECT_EQ(folder.linkTarget("a/x"), (tree.outside / "secret").string());

    // The same for a folder on the way, replaced after the root was opened.
    fs::rename(tree.root / "a", tree.root / "a-old");
    fs::create_symlink(tree.outside, tree.root / "a");
    EXPECT_EQ(errorOf([&] { folder.openForReading("a/secret"); }), ELOOP);
    EXPECT_EQ(errorOf([&] { folder.createForWriting("a/secret"); }), ELOOP);
    EXPECT_EQ(contentOf(tree.outside / "secret"), "outside");
}

TEST(BeneathFiles, RemovesFilesAndLinksThemselves) {
    LinkedTree tree;
    Folder folder(tree.root);
    EXPECT_TRUE(folder.remove("end"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.root / "end")));
    EXPECT_TRUE(fs::exists(tree.outside / "secret"));
    EXPECT_TRUE(folder.remove("a/x"));
    EXPECT_FALSE(folder.remove("a/x"));
    EXPECT_FALSE(folder.remove("gone/x"));
    EXPECT_EQ(errorOf([&] { folder.remove("up/secret"); }), ELOOP);
    EXPECT_EQ(errorOf([&] { folder.remove("../outside/secret"); }), EXDEV);
    EXPECT_EQ(errorOf([&] { folder.remove("d"); }), EISDIR);
    EXPECT_TRUE(fs::exists(tree.outside / "secret"));
}

TEST(BeneathFiles, AMissingRootIsAnError) {
    TestFolder top;
    EXPECT_THROW(Folder(top / "missing"), BeneathError);
    writeFile(top / "file", "x");
    EXPECT_THROW(Folder(top / "file"), BeneathError);
}

}  // namespace
