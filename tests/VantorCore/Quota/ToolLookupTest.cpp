/*
 * Checks where a command line tool is looked for and in which order: install folders under the
 * home folder, then the given PATH, and for claude the login shell as the last resort. Small shell
 * scripts in temporary folders play both the tools and the shell, so a test controls what exists
 * and what the shell answers. An empty string stands for "not found" throughout. The steps inside
 * a test build on each other, since files added earlier stay in place until removed.
 */
#include "TestFolder.hpp"
#include "VantorCore/Quota/ToolLookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace toolLookupTest {
namespace {

namespace fs = std::filesystem;

// Writes a shell script, creating its folders, and returns its path as text for comparing with a
// lookup result. The stream is a temporary that closes at the end of its statement, so the script
// is complete before it is made executable and run.
std::string program(const fs::path& path, const std::string& body, bool executable = true) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path.string();
}

TEST(ToolLookup, InstallFoldersComeBeforePathAndOnlyExecutableFilesCount) {
    TestFolder home;
    TestFolder elsewhere;
    const std::string onPath = (elsewhere / "bin").string();
    program(elsewhere / "bin/claude", "");
    EXPECT_EQ(ToolLookup::find("claude", home.path(), onPath.c_str()), onPath + "/claude");

    program(home / ".npm-global/bin/claude", "");
    EXPECT_EQ(ToolLookup::find("claude", home.path(), onPath.c_str()), (home / ".npm-global/bin/claude").string());

    // A folder of that name and a file without execute permission are passed over.
    fs::create_directories(home / ".local/bin/claude");
    // With the last argument false the owner may read and write the file but not run it, so
    // finding it by name alone is not enough.
    program(home / ".claude/local/claude", "", false);
    EXPECT_EQ(ToolLookup::find("claude", home.path(), onPath.c_str()), (home / ".npm-global/bin/claude").string());

    // The folder has to go before a script can take its name. Once a real program is there,
    // .local/bin wins over .npm-global/bin, which still holds its own copy.
    fs::remove(home / ".local/bin/claude");
    program(home / ".local/bin/claude", "");
    EXPECT_EQ(ToolLookup::find("claude", home.path(), onPath.c_str()), (home / ".local/bin/claude").string());

    EXPECT_EQ(ToolLookup::find("agy", home.path(), onPath.c_str()), "");
    EXPECT_EQ(ToolLookup::find("agy", home.path(), nullptr), "");
    // Joined to the PATH folder this would lead to the existing script, so the empty result comes
    // from refusing a name that contains a path.
    EXPECT_EQ(ToolLookup::find("../bin/claude", home.path(), onPath.c_str()), "");
}

TEST(ToolLookup, TheLoginShellIsAskedLastAndOnlyAnAbsolutePathCounts) {
    TestFolder home;
    TestFolder shells;
    // Exits with 9 unless it is called as a login shell with exactly this command, so a correct
    // answer also proves how the shell was called. The spaces around the path must be trimmed.
    const std::string answers = program(shells / "answers", R"([ "$1" = -lc ] && [ "$2" = "command -v claude" ] || exit 9
echo "  /opt/tools/claude  ")");
    EXPECT_EQ(ToolLookup::findClaude(home.path(), nullptr, answers), "/opt/tools/claude");

    // Found in an install folder: the shell is never started.
    program(home / ".local/bin/claude", "");
    const fs::path asked = shells / "asked";
    // Leaves a file behind when it runs, which is how the test can tell that the shell was not
    // started.
    const std::string noting = program(shells / "noting", "touch '" + asked.string() + "'\necho /x/claude");
    EXPECT_EQ(ToolLookup::findClaude(home.path(), nullptr, noting), (home / ".local/bin/claude").string());
    EXPECT_FALSE(fs::exists(asked));
    fs::remove(home / ".local/bin/claude");

    struct Case {
        const char* body;
        const char* why;
    };
    // Two of these print a usable path and must still be refused, one for its exit status and one
    // for its second line. The last row is cut off by the limit of 0.5 passed below, well before
    // its sleep of 30 seconds ends.
    const Case refused[] = {
        {"echo 'claude: aliased to npx claude'", "an alias"},
        {"echo /x/claude; exit 1", "a failed lookup"},
        {"echo /x/claude; echo /y/claude", "two lines"},
        {"exit 0", "no answer"},
        {"sleep 30", "a shell that never answers"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(ToolLookup::findClaude(home.path(), nullptr, program(shells / "shell", c.body), 0.5), "") << c.why;

    EXPECT_EQ(ToolLookup::findThroughShell("claude; rm -rf x", answers, 5), "");
}

TEST(ToolLookup, LoginShellFallsBackToBinSh) {
    // The cast wraps to 4294967294, a user number for which the test expects no login shell to be
    // found.
    EXPECT_EQ(ToolLookup::loginShell(static_cast<uid_t>(-2)), "/bin/sh");
    EXPECT_EQ(ToolLookup::loginShell(::getuid()).front(), '/');
}

TEST(ToolLookup, SearchPathStartsWithTheToolsOwnFolder) {
    EXPECT_EQ(ToolLookup::searchPathFor("/home/o/.nvm/versions/node/v20/bin/claude", "/home/o"),
              "/home/o/.nvm/versions/node/v20/bin:/home/o/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:"
              "/usr/sbin:/sbin");
    // The tool's own folder is already in the standard list here: /usr/bin moves to the front and
    // is not repeated later.
    EXPECT_EQ(ToolLookup::searchPathFor("/usr/bin/agy", "/home/o"),
              "/usr/bin:/home/o/.local/bin:/opt/homebrew/bin:/usr/local/bin:/bin:/usr/sbin:/sbin");
}

}  // namespace
}  // namespace toolLookupTest
