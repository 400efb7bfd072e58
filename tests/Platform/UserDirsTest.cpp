/*
 * Runs UserDirs::folderIn over one user-dirs text and one home folder, and compares the folder
 * found for each name with a table.
 */
#include "Platform/UserDirs.hpp"

#include <gtest/gtest.h>

namespace userDirsTest {
namespace {

TEST(UserDirs, ReadsTheDesktopsFolderNames) {
    const std::string text =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"/data/Downloads\"\n"
        "XDG_MUSIC_DIR=\"$HOME/\"\n"
        "XDG_VIDEOS_DIR=relative\n"
        "  XDG_PICTURES_DIR=\"$HOME/Bilder\"  \n"
        "XDG_TEMPLATES_DIR=\"$HOME/a/../b\"\n";
    const struct {
        const char* name;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"DESKTOP", "/home/me/Schreibtisch"}, {"DOWNLOAD", "/data/Downloads"}, {"MUSIC", std::nullopt},
        {"VIDEOS", std::nullopt},             {"PICTURES", "/home/me/Bilder"}, {"TEMPLATES", "/home/me/b"},
        {"DOCUMENTS", std::nullopt},
    };
    // Nothing is expected for the home folder itself (MUSIC), a relative path (VIDEOS) and a name
    // the text lacks (DOCUMENTS). TEMPLATES shows that "a/../b" is resolved.
    for (const auto& c : cases) EXPECT_EQ(UserDirs::folderIn(text, c.name, "/home/me"), c.folder) << c.name;
}

}  // namespace
}  // namespace userDirsTest
