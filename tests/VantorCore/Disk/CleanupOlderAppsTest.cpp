/*
 * Checks how older copies of an app are picked and trashed, first on hand-made records and then on
 * AppImage files in a fixture home. The form of olderAppCopies that takes records groups them by
 * identifier, compares versions within a group and leaves out copies that run or are in use. The
 * other form finds the copies on disk itself. Removal takes plain paths, judges each again and
 * returns a line for each one it refuses.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupOlderAppsTest {
namespace {

using Strings = std::vector<std::string>;
using Uninstall::App;

App copy(std::string path, std::optional<std::string> id, std::optional<std::string> version, bool running = false) {
    return App{"Tool", std::move(path), std::move(id), std::move(version), {}, {}, running};
}

TEST(CleanupOlderApps, OffersEveryCopyOlderThanTheNewestOfItsApp) {
    // A path in use blocks a copy only when it lies inside that copy: /b/T/bin/t blocks /b/T,
    // /b/Tx/t does not. Without an identifier copies are not compared at all, and a leading v
    // makes no difference to a version. A bare 10 ranks below 9.1, so there /a/T is the one
    // offered.
    const struct {
        const char* what;
        std::vector<App> apps;
        Strings inUse;
        Strings older;
    } cases[] = {
        {"older second copy", {copy("/a/T", "t", "2.3"), copy("/b/T", "t", "2.1")}, {}, {"/b/T"}},
        {"same version", {copy("/a/T", "t", "2.3"), copy("/b/T", "t", "v2.3")}, {}, {}},
        {"running", {copy("/a/T", "t", "2.3"), copy("/b/T", "t", "2.1", true)}, {}, {}},
        {"in use", {copy("/a/T", "t", "2.3"), copy("/b/T", "t", "2.1")}, {"/b/T/bin/t"}, {}},
        {"in use elsewhere", {copy("/a/T", "t", "2.3"), copy("/b/T", "t", "2.1")}, {"/b/Tx/t"}, {"/b/T"}},
        {"three", {copy("/c/T", "t", "1.0"), copy("/a/T", "t", "3.0"), copy("/b/T", "t", "2.0")}, {}, {"/b/T", "/c/T"}},
        {"no identifier", {copy("/a/T", std::nullopt, "2.3"), copy("/b/T", std::nullopt, "2.1")}, {}, {}},
        {"no version numbers", {copy("/a/T", "t", "10"), copy("/b/T", "t", "9.1")}, {}, {"/a/T"}},
        {"alone", {copy("/a/T", "t", "1.0"), copy("/b/U", "u", "0.1")}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleanup::olderAppCopies(c.apps, c.inUse), c.older) << c.what;
}

TEST(CleanupOlderApps, FindsAndTrashesOlderAppImagesOfTheUser) {
    CleanupFixture fx;
    const std::string home = fx.home().string();
    const std::string newer = CleanupFixture::file(fx.home() / "Applications/Tool-2.3.AppImage");
    const std::string older = CleanupFixture::file(fx.home() / ".local/bin/Tool-2.1.AppImage");
    const std::string downloaded = CleanupFixture::file(fx.home() / "Downloads/Tool-1.0.AppImage");
    // The flag decides whether Downloads is searched; the 1.0 copy there appears only with true.
    EXPECT_EQ(Cleanup::olderAppCopies(false, {}), Strings{older});
    EXPECT_EQ(Cleanup::olderAppCopies(true, {}), (Strings{older, downloaded}));

    // This version is the oldest of all, yet it is refused because it lies directly in the home
    // folder.
    const std::string loose = CleanupFixture::file(fx.home() / "Tool-0.9.AppImage");
    EXPECT_EQ(Cleanup::removeOlderAppCopies({older, loose, newer + "x"}),
              (Strings{loose + ": refused", newer + "x: refused"}));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/Tool-2.1.AppImage"));
    EXPECT_TRUE(std::filesystem::exists(loose));
    EXPECT_TRUE(std::filesystem::exists(newer));
}

}  // namespace
}  // namespace cleanupOlderAppsTest
