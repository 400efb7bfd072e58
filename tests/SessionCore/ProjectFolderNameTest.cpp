// The name of a working folder's transcript folder: links resolved, every character but
// ASCII letters and digits a dash.

#include "SessionCore/Live/LiveSessions.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace projectFolderNameTest {
namespace {

namespace fs = std::filesystem;

TEST(ProjectFolderName, EachUserPerceivedCharacterOtherThanLettersAndDigitsIsOneDash) {
    struct Case {
        const char* folder;
        const char* name;
    };
    // Folders that do not exist are taken as written, without "." and ".." steps.
    const std::vector<Case> cases{
        {"/Users/me/Code/my_app.web", "-Users-me-Code-my-app-web"},
        {"/nonexistent/a b/./c/../d/", "-nonexistent-a-b-d"},
        {"/nonexistent/caf\u00e9", "-nonexistent-caf-"},
        {"/nonexistent/cafe\u0301", "-nonexistent-caf-"},                         // e and its accent: one character
        {"/nonexistent/\U0001F468\u200D\U0001F469\u200D\U0001F467x", "-nonexistent--x"},  // one family emoji
        {"/nonexistent/\u041F\u0440\u043E\u0435\u043A\u0442", "-nonexistent-------"},
        {"/", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveSessions::projectFolderName(c.folder), c.name) << c.folder;
}

TEST(ProjectFolderName, LinksAreResolved) {
    TestFolder folder;
    fs::create_directories(folder / "real/app");
    fs::create_directory_symlink(folder / "real", folder / "link");
    EXPECT_EQ(LiveSessions::projectFolderName((folder / "link/app/").string()),
              LiveSessions::projectFolderName((folder / "real/app").string()));
    std::string expected = (folder / "real/app").string();
    for (char& c : expected)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    EXPECT_EQ(LiveSessions::projectFolderName((folder / "link/app").string()), expected);
}

}  // namespace
}  // namespace projectFolderNameTest
