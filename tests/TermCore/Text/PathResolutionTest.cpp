/*
 * Checks how text such as "src/app.c:10:5" becomes the path of an existing file, and how a path is
 * tidied without looking at the disk. Resolution is tested on a small real tree, since a name that
 * is not found must give no result. The tidying cases need no files.
 */
#include "TermCore/Text/PathResolution.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace pathResolutionTest {
namespace {

namespace fs = std::filesystem;

// The order of the members matters: root is read from folder, so folder has to be declared first.
// The constructor then fills the tree and points HOME at its home folder, which the "~" cases rely
// on.
struct Tree {
    TestFolder folder;
    std::string root = folder.path().string();
    Tree() {
        fs::create_directories(folder / "home");
        fs::create_directories(folder / "work/src");
        std::ofstream(folder / "home/notes.txt") << "n";
        std::ofstream(folder / "work/src/app.c") << "c";
        std::ofstream(folder / "work/main.c:abc") << "odd name";
        ::setenv("HOME", (folder / "home").c_str(), 1);
    }
};

TEST(TerminalTextResolvePath, FindsTheFileATextNames) {
    Tree t;
    const std::string work = t.root + "/work";
    struct Case {
        std::string text;
        std::optional<std::string> cwd;
        std::optional<std::string> expected;
    };
    // After two numbers are dropped, "src/app.c:1:2:3" is still "src/app.c:1", which does not
    // exist. An absolute text ignores the given folder, hence the row with /elsewhere.
    const std::vector<Case> cases{
        {"~/notes.txt:12", std::nullopt, t.root + "/home/notes.txt"},
        {"~", std::nullopt, t.root + "/home"},
        {"src/app.c:10:5:", work, work + "/src/app.c"},
        {"src/app.c:10", work, work + "/src/app.c"},
        {"src/app.c:", work, std::nullopt},                  // a bare colon is no position
        {"src/app.c:1:2:3", work, std::nullopt},             // only line and column are dropped
        {"main.c:abc", work, work + "/main.c:abc"},          // kept as it is, and found
        {":12", work, work},                                 // only a position: the folder itself
        {"./src//../src/app.c", work, work + "/src/app.c"},
        {work + "/src/./app.c:3", std::string("/elsewhere"), work + "/src/app.c"},
        {"src/", work, work + "/src"},
        {"missing.c:1", work, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"~other/notes.txt", t.root + "/home", std::nullopt},  // only the owner's own "~"
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalText::resolvePath(c.text, c.cwd), c.expected) << c.text << " in " << c.cwd.value_or("-");
}

// Without a folder the result stays relative, as it was written, and is not made absolute.
TEST(TerminalTextResolvePath, RelativePathsWithoutAFolderAreTakenFromTheWorkingFolder) {
    Tree t;
    fs::current_path(t.folder / "work");  // put back after the test
    EXPECT_EQ(TerminalText::resolvePath("src/app.c:1", std::nullopt), "src/app.c");
    EXPECT_EQ(TerminalText::resolvePath("nope.c", std::nullopt), std::nullopt);
}

// At the root a surplus ".." disappears, so "/a/../../b" gives "/b", while a relative path has to
// keep it and gives "../b". A path that cancels out becomes ".", but an empty one stays empty.
TEST(TerminalTextResolvePath, StandardizesInTheTextAlone) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/a/./b//c/", "/a/b/c"}, {"/a/../../b", "/b"}, {"a/../../b", "../b"}, {"/", "/"},
        {"//", "/"},              {"a/..", "."},        {"./", "."},          {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TerminalText::standardizedPath(in), out) << in;
}

}  // namespace
}  // namespace pathResolutionTest
