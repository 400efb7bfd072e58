/*
 * Checks the path test that stands before a cleanup removal: a path must lie inside the home
 * folder and must not pass through a link. The cases use folders and links made in the fixture,
 * since links can be recognised only on disk. The second test moves HOME to a link and shows which
 * spellings are still accepted.
 */
#include "VantorCore/Disk/Cleanup.hpp"

#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupSafePathTest {
namespace {

TEST(CleanupSafePath, KeepsPathsInsideTheHomeFolderAndOffLinks) {
    CleanupFixture fx;
    const std::string home = fx.home().string();
    std::filesystem::create_directories(fx.home() / "Library/Caches/Homebrew");
    std::filesystem::create_directories(fx.home() / "ab");
    std::filesystem::create_directories(fx.home() / "Documents");
    // The link leads to a folder that is itself inside home, so it is refused for being a link and
    // not for where it ends.
    std::filesystem::create_directory_symlink(fx.home() / "Documents", fx.home() / "Linked");
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {home + "/Library/Caches/Homebrew", true},
        {"~/Library/Caches/Homebrew", true},
        {home + "//Library/./Caches/Homebrew/", true},
        {home + "/ab", true},
        {home, false},
        {home + "/", false},
        {home + "/a", false},
        {fx.canary().string(), false},
        {home + "/Linked", false},
        {home + "/Linked/x", false},
        {home + "/../canary", false},
        {home + "/Library/../../canary", false},
        {"relative/path", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleanup::isSafe(c.path), c.safe) << c.path;
}

TEST(CleanupSafePath, AHomeReachedThroughALinkStillHoldsSafePaths) {
    CleanupFixture fx;
    std::filesystem::create_directories(fx.home() / "Library/Logs");
    const std::filesystem::path linked = fx.root() / "linked-home";
    std::filesystem::create_directory_symlink(fx.home(), linked);
    ::setenv("HOME", linked.c_str(), 1);

    EXPECT_EQ(Cleanup::home(), std::filesystem::canonical(fx.home()).string());
    EXPECT_TRUE(Cleanup::isSafe("~/Library/Logs"));
    // Swaps the home folder as HOME spells it for the resolved one, which gives a path without the
    // link; a path outside home comes back unchanged.
    EXPECT_EQ(Cleanup::onResolvedHome(linked.string() + "/.local/state"), Cleanup::home() + "/.local/state");
    EXPECT_EQ(Cleanup::onResolvedHome("/elsewhere/x"), "/elsewhere/x");
    // Named through the link itself, the path still passes through a link.
    EXPECT_FALSE(Cleanup::isSafe(linked.string() + "/Library/Logs"));
}

}  // namespace
}  // namespace cleanupSafePathTest
