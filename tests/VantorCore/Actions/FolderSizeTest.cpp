// Folder sizes measured with du under a time limit.

#include "VantorCore/Actions/FolderSize.hpp"

#include "Platform/ProcessSignals.hpp"

#include "FakeProgram.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace folderSizeTest {

namespace {

// What `du -sk` prints for `path`, run through the shell the usual way.
std::string duByHand(const std::string& path) {
    std::string command = std::string(duProgram) + " -sk '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) ::pclose(pipe);
    return out.substr(0, out.find('\t'));
}

TEST(FolderSize, MatchesDuSk) {
    TestFolder folder;
    std::filesystem::create_directories(folder / "a/b");
    std::ofstream(folder / "a/one") << std::string(300'000, 'x');
    std::ofstream(folder / "a/b/two") << std::string(70'000, 'y');
    std::optional<std::int64_t> size = folderSizeWithDu(folder.path().string(), 10);
    ASSERT_TRUE(size);
    EXPECT_GE(*size, 360);
    EXPECT_EQ(std::to_string(*size), duByHand(folder.path().string()));
}

TEST(FolderSize, ReadsTheFirstNumberOfWhatDuPrints) {
    TestFolder folder;
    struct Case {
        const char* body;
        std::optional<std::int64_t> size;
    } cases[] = {
        {"printf '123\\t%s\\n' \"$3\"", 123},
        {"printf '\\t\\t77\\tx\\n'", 77},
        {"printf '123\\t%s\\n' \"$3\"; exit 1", 123},  // a total despite unreadable subfolders
        {"true", std::nullopt},
        {"printf 'du: cannot read\\n'", std::nullopt},
        {"printf ' 5\\tx\\n'", std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string du = fakeProgram(folder.path(), "du" + std::to_string(n++), c.body);
        EXPECT_EQ(folderSizeWithDu("/some/folder", 10, du), c.size) << c.body;
    }
}

TEST(FolderSize, PassesThePathAfterDoubleDash) {
    TestFolder folder;
    std::string du = fakeProgram(folder.path(), "du", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"; printf '1\\t-x\\n'");
    EXPECT_EQ(folderSizeWithDu("-x", 10, du), 1);
    std::ifstream args(folder / "args");
    std::string text((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "-sk|--|-x|");
}

TEST(FolderSize, AMissingDuGivesNothing) {
    TestFolder folder;
    EXPECT_EQ(folderSizeWithDu(folder.path().string(), 5, (folder / "no-du").string()), std::nullopt);
}

TEST(FolderSize, AHangingDuGivesNothingAndLeavesNoProcessBehind) {
    TestFolder folder;
    // The fake du and a child of its own both hang; both pids are written down.
    std::string du = fakeProgram(folder.path(), "du",
                                 "sleep 60 & echo $! > \"$(dirname \"$0\")/child\"; echo $$ > \"$(dirname \"$0\")/self\"; wait");
    // The deadline leaves a loaded machine time to start the script and write both pids.
    EXPECT_EQ(folderSizeWithDu(folder.path().string(), 10, du), std::nullopt);
    for (const char* name : {"self", "child"}) {
        std::ifstream file(folder / name);
        pid_t pid = 0;
        ASSERT_TRUE(file >> pid) << name;
        // The group was sent SIGKILL; give the kernel a moment to finish it off.
        for (int i = 0; i < 6000 && ProcessSignals::startTicks(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ProcessSignals::startTicks(pid)) << name << " " << pid << " still runs";
    }
}

}  // namespace

}  // namespace folderSizeTest
